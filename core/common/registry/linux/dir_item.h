// The item of a mounted directory, whose files are first-level keys, and the fab that makes it.
#pragma once

#include <memory>

#include "core/common/registry/linux/file_accessor.h"
#include "core/common/registry/linux/item.h"
#include "core/common/registry/linux/standard_tree.h"
#include "core/include/file/dir.h"

namespace Common::Registry::Detail {

// Resolves mount paths from a base directory; the directory of a mount point is made on the
// first access to its key, with the directories above it.
class CommonDirItemFab final : public ItemFab {
 public:
  explicit CommonDirItemFab(std::unique_ptr<rio_dir> base) : base_(std::move(base)) {}

  // 0xBE0066 when the base or a directory of the path cannot be opened or made.
  Error Create(const MountPoint& mount, std::unique_ptr<Item>& item) override;

 private:
  std::unique_ptr<rio_dir> base_;
};

// Lists every entry of the directory as a key: a file named prefix + name + suffix as the key
// name, anything else (foreign files, subdirectories, left-over temporary files) under its
// whole name. A key made here becomes the file prefix + name + suffix when it is written
// back; names that are no plain file name ('/' in them, ".", "..") are refused with
// 0xBE0060, and so are values.
class CommonDirItem final : public Item {
 public:
  CommonDirItem(std::unique_ptr<rio_dir> dir, String prefix, String suffix);

  std::unique_ptr<ItemIterator> CreateIterator() override;
  std::unique_ptr<ItemProps> GetProps() override { return nullptr; }
  void MarkDeleted() override {}
  Error CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) override;

  String KeyNameOf(const String& fileName) const;
  // The item of the key file with that file name.
  std::unique_ptr<Item> OpenKeyFile(const String& fileName);
  // Removes the entry of that file name, a key file under its exclusive lock.
  void RemoveEntry(const String& fileName);

 private:
  std::unique_ptr<FileAccessor> AccessorOf(const String& fileName) const;

  std::unique_ptr<rio_dir> dir_;
  String prefix_;
  String suffix_;
};

}  // namespace Common::Registry::Detail
