// The item of one key file: loading, the write-back through the temporary file, and the merge.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBEF11E17E3A40000ULL

#include "core/common/registry/linux/file_item.h"

#include "core/common/assert.h"
#include "core/common/registry/linux/key_file_layout.h"
#include "core/common/registry/linux/key_file_merge.h"
#include "core/file/memfile.h"
#include "core/include/file/file_error.h"
#include "core/xml/xml_document.h"

namespace Common::Registry::Detail {

FileItem::FileItem(String keyName, std::unique_ptr<FileAccessor> accessor)
    : keyName_(std::move(keyName)), accessor_(std::move(accessor)) {
  // Whether there is no file, or an empty one: the new key is then written when it goes.
  bool missingOrEmpty = false;
  {
    // The file is not held open, and its lock not held, while the key is in use.
    std::unique_ptr<ri_file> file;
    const Error error = accessor_->LockShared(file);
    if (error.IsSuccess() && file != nullptr) {
      missingOrEmpty = file->Size() == 0;
      current_ = ParseXmlFile(*file);
      if (current_ != nullptr) original_ = ParseXmlFile(*file);
    } else {
      missingOrEmpty = error.GetCode() == ToCode(FileErrorCode::NotFound);
    }
  }
  if (current_ == nullptr) {
    current_ = NewRegistryDocument(keyName_);
    // A file that exists but cannot be read or parsed could only be refused when written
    // back: merely reading its key does not try.
    if (missingOrEmpty) state_.modified = true;
  }
  if (current_->GetAttribute(kNameAttribute, String()) != keyName_) {
    AssertFailed("CurrentXmlData->getString(ATTR_NAME, String()) == name", COMMON_SOURCE_NAME,
                 __LINE__);
  }
  root_ = std::make_unique<TagItem>(current_.get(), &state_);
}

FileItem::~FileItem() {
  if (state_.modified && !deleted_) Flush();
}

void FileItem::Flush() {
  std::unique_ptr<rio_file> keyFile;
  accessor_->LockExclusive(keyFile);
  if (keyFile == nullptr) {
    // What is on disk cannot be known, so nothing of it may be taken as deleted.
    AssertFailed("keyFile.get()", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  // Only a missing file (made empty by the lock) or an empty one counts as deleted on disk.
  XmlDocument onDisk;
  if (keyFile->Size() != 0 || !keyFile->GetLastError().IsSuccess()) {
    onDisk = ParseXmlFile(*keyFile);
    if (onDisk == nullptr) {
      AssertFailed("OnDiskData.get()", COMMON_SOURCE_NAME, __LINE__);
      return;
    }
  }
  const XmlDocument target = NewRegistryDocument(keyName_);
  MergeElements(original_.get(), current_.get(), onDisk.get(), state_.setInMemory, *target);

  std::unique_ptr<ro_file> tmpFile;
  accessor_->CreateTemp(tmpFile);
  if (tmpFile == nullptr) {
    AssertFailed("tmpFile.get()", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  const std::unique_ptr<Common::MemoryFile> memFile = CreateMemoryFile();
  if (memFile == nullptr) {
    AssertFailed("memFile.get()", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  SaveXml(target.get(), *memFile, SaveXmlFlags::Indent | SaveXmlFlags::ByteOrderMark);
  const unsigned char* dataPtr = memFile->GetData();
  if (dataPtr == nullptr) {
    AssertFailed("dataPtr", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  const std::uint64_t size = memFile->GetDataSize();
  tmpFile->Rewind();
  // A short write without an error of its own stores the disk-full code.
  tmpFile->Write(dataPtr, size);
  tmpFile->Truncate(size);
  tmpFile->Flush();
  if (!tmpFile->GetLastError().IsSuccess()) {
    AssertFailed("!\"tmpFile->Bad()\"", COMMON_SOURCE_NAME, __LINE__);
    return;
  }
  tmpFile.reset();
  // Renamed while the key file is still locked; its lock goes with `keyFile`.
  accessor_->Replace();
}

}  // namespace Common::Registry::Detail
