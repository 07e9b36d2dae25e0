// The item of one key file: the first-level key, its document and its write-back.
#pragma once

#include <memory>

#include "core/common/registry/linux/file_accessor.h"
#include "core/common/registry/linux/item.h"
#include "core/common/registry/linux/tag_item.h"
#include "core/xml/xml_node.h"

namespace Common::Registry::Detail {

// Reads the file once, under a shared lock that is released again at once, and keeps two
// copies of it: the one as loaded and the one that every change goes to. A file that is
// missing, empty or does not parse starts as an empty key; a missing or empty one counts as
// changed, so that the new key is written. When the item goes
// and was changed, and its key was not deleted, the file is written back: under an exclusive
// lock the file on disk is read again, merged with the two copies, written to the temporary
// file and renamed over the key file. A key file that exists but cannot be opened, locked
// or parsed for the write-back is left as it is, reported through AssertFailed; so is a link,
// a FIFO or anything else at the name that is not a regular file, which is never read.
class FileItem final : public Item {
 public:
  FileItem(String keyName, std::unique_ptr<FileAccessor> accessor);
  ~FileItem() override;

  std::unique_ptr<ItemIterator> CreateIterator() override { return root_->CreateIterator(); }
  std::unique_ptr<ItemProps> GetProps() override { return root_->GetProps(); }
  void MarkDeleted() override { deleted_ = true; }
  Error CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) override {
    return root_->CreateSubitem(sort, name, item);
  }

  // The write-back, whatever the flags say.
  void Flush();

 private:
  String keyName_;
  std::unique_ptr<FileAccessor> accessor_;
  XmlDocument original_;
  XmlDocument current_;
  KeyFileState state_;
  std::unique_ptr<TagItem> root_;
  bool deleted_ = false;
};

}  // namespace Common::Registry::Detail
