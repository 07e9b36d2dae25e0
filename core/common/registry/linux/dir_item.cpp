// The item of a mounted directory: the walk that makes its directory, listing and key files.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBED1E17E30000000ULL

#include "core/common/registry/linux/dir_item.h"

#include "core/common/assert.h"
#include "core/common/registry/linux/file_accessor.h"
#include "core/common/registry/linux/file_item.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/file/file_utils.h"
#include "core/include/common/registry/registry.h"

namespace Common::Registry::Detail {
namespace {

std::unique_ptr<rio_dir> OpenSubdirWritable(rio_dir& dir, const String& name) {
  std::unique_ptr<i_dir> opened = dir.OpenDir(name.c_str());
  if (auto* writable = dynamic_cast<rio_dir*>(opened.get())) {
    opened.release();
    return std::unique_ptr<rio_dir>(writable);
  }
  return nullptr;
}

bool IsPlainFileName(const String& name) {
  return name != u"." && name != u".." && name.find(u'/') == String::npos &&
         name.find(u'\0') == String::npos;
}

class DirIteratorImpl final : public ItemIterator {
 public:
  DirIteratorImpl(CommonDirItem& item, std::unique_ptr<i_dir::iterator> entries)
      : item_(item), entries_(std::move(entries)) {}

  void Next() override { entries_->Next(); }
  bool IsValid() override { return entries_ != nullptr && entries_->GetLastError().IsSuccess(); }
  String GetName() override { return item_.KeyNameOf(FileName()); }
  Sort GetSort() override { return KEY; }
  Error OpenItem(std::unique_ptr<Item>& item) override {
    item = item_.OpenKeyFile(FileName());
    return Error();
  }
  Error Delete() override {
    // Whether the file went is not reported.
    item_.RemoveEntry(FileName());
    return Error();
  }

 private:
  String FileName() {
    const char16_t* name = entries_->GetName();
    return name ? String(name) : String();
  }

  CommonDirItem& item_;
  std::unique_ptr<i_dir::iterator> entries_;
};

}  // namespace

Error CommonDirItemFab::Create(const MountPoint& mount, std::unique_ptr<Item>& item) {
  std::unique_ptr<rio_dir> current = base_ ? ReopenWritable(*base_) : nullptr;
  if (current == nullptr) {
    return MakeRegistryError(kRegistryMountFailed, ERROR_LOCATION_AT("Create", __LINE__));
  }
  const StringView path = mount.directory;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(u'/', start), path.size());
    const String component(path.substr(start, end - start));
    start = end + 1;
    if (component.empty()) continue;
    std::unique_ptr<rio_dir> next = OpenSubdirWritable(*current, component);
    if (next == nullptr) {
      current->CreateDir(component.c_str(), nullptr);
      TakeLastError(*current);
      next = OpenSubdirWritable(*current, component);
    }
    if (next == nullptr) {
      return MakeRegistryError(kRegistryMountFailed, ERROR_LOCATION_AT("Create", __LINE__));
    }
    current = std::move(next);
  }
  Error error = CreateDirTree(*current, nullptr);
  if (!error.IsSuccess()) return error;
  item = std::make_unique<CommonDirItem>(std::move(current), mount.prefix, mount.suffix);
  return Error();
}

CommonDirItem::CommonDirItem(std::unique_ptr<rio_dir> dir, String prefix, String suffix)
    : dir_(std::move(dir)), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
  if (dir_ == nullptr) AssertFailed("Dir.get()", COMMON_SOURCE_NAME, __LINE__);
}

std::unique_ptr<ItemIterator> CommonDirItem::CreateIterator() {
  if (dir_ == nullptr) return nullptr;
  std::unique_ptr<i_dir::iterator> entries = dir_->GetIterator();
  TakeLastError(*dir_);
  return std::make_unique<DirIteratorImpl>(*this, std::move(entries));
}

Error CommonDirItem::CreateSubitem(Sort sort, const String& name, std::unique_ptr<Item>& item) {
  CheckSort(sort, __LINE__);
  if (dir_ == nullptr || sort != KEY || !IsPlainFileName(name)) {
    return MakeRegistryError(kRegistryNotPossibleHere,
                             ERROR_LOCATION_AT("CreateSubitem", __LINE__));
  }
  item = std::make_unique<FileItem>(name, AccessorOf(prefix_ + name + suffix_));
  return Error();
}

String CommonDirItem::KeyNameOf(const String& fileName) const {
  if (fileName.size() >= prefix_.size() + suffix_.size() && fileName.starts_with(prefix_) &&
      fileName.ends_with(suffix_)) {
    return fileName.substr(prefix_.size(), fileName.size() - prefix_.size() - suffix_.size());
  }
  return fileName;
}

std::unique_ptr<Item> CommonDirItem::OpenKeyFile(const String& fileName) {
  return std::make_unique<FileItem>(KeyNameOf(fileName), AccessorOf(fileName));
}

void CommonDirItem::RemoveEntry(const String& fileName) { AccessorOf(fileName)->Remove(); }

std::unique_ptr<FileAccessor> CommonDirItem::AccessorOf(const String& fileName) const {
  return std::make_unique<CommonFileAccessor>(ReopenWritable(*dir_), fileName);
}

}  // namespace Common::Registry::Detail
