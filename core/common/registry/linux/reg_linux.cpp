// The registry views: key, value and iterator handles, the roots, and the read functions.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"

#include "core/common/registry/linux/reg_linux.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/registry/linux/dir_item.h"
#include "core/common/registry/linux/file_accessor.h"
#include "core/common/registry/linux/mem_item.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/common/registry/linux/value_text.h"
#include "core/common/user_info.h"
#include "core/file/unix/native_name.h"
#include "core/file/unix/posix_dir.h"

namespace Common {

RegValue::~RegValue() = default;
RegKey::~RegKey() = default;
RegKey::Iterator::~Iterator() = default;

namespace Registry::Detail {
namespace {

constexpr char16_t kTypeAttribute[] = u"type";
constexpr char16_t kMachineBase[] = u"/etc/Orvanta";
constexpr char16_t kUserPrefix[] = u".hkcu_";
constexpr char16_t kSuffix[] = u".config";

// A null name is a broken caller contract; the lookup then finds nothing.
bool CheckName(const char16_t* name, int line) {
  if (name != nullptr) return true;
  AssertFailed("name", COMMON_SOURCE_NAME, line);
  return false;
}

class RegValueImpl final : public RegValue {
 public:
  explicit RegValueImpl(NodePtr node) : node_(std::move(node)) {
    if (node_ == nullptr) AssertFailed("NodePtr", COMMON_SOURCE_NAME, __LINE__);
  }

  Error GetValue(RegValueData& data) override {
    const std::unique_ptr<LockedProps> props = LockedProps::Make(node_);
    if (props == nullptr) {
      return MakeRegistryError(kRegistryValueUnreachable, ERROR_LOCATION_AT("GetValue", __LINE__));
    }
    return Deserialize(props->Props().GetAttribute(kTypeAttribute), props->Props().GetText(), data);
  }

  Error SetValue(const RegValueData& data) override {
    const std::unique_ptr<LockedProps> props = LockedProps::Make(node_);
    if (props == nullptr) {
      return MakeRegistryError(kRegistryValueUnreachable, ERROR_LOCATION_AT("SetValue", __LINE__));
    }
    String type;
    String text;
    Serialize(data, type, text);
    props->Props().SetAttribute(kTypeAttribute, type);
    props->Props().SetText(text);
    return Error();
  }

  Error GetName(String& name) override {
    name = node_->GetName();
    return Error();
  }

 private:
  NodePtr node_;
};

// A new handle of the entry at `path` below `key`; `found` is false when there is none.
template <typename Handle, typename Interface>
Error OpenPath(const NodePtr& key, Sort sort, const char16_t* path,
               std::unique_ptr<Interface>& handle, bool& found) {
  found = false;
  String name;
  const NodePtr holder = path != nullptr ? FindPath(key, sort, path, name) : nullptr;
  if (holder == nullptr) return Error();
  NodePtr child;
  Error error = OpenChild(holder, sort, name, child, found);
  if (!found || !error.IsSuccess()) return error;
  handle = std::make_unique<Handle>(std::move(child));
  return Error();
}

// Deletes the entry at `path` below `key`; `found` is false when there is none.
Error DeletePath(const NodePtr& key, Sort sort, const char16_t* path, bool& found) {
  found = false;
  String name;
  const NodePtr holder = path != nullptr ? FindPath(key, sort, path, name) : nullptr;
  if (holder == nullptr) return Error();
  return DeleteChild(holder, sort, name, found);
}

// One implementation for both iterators: it stops only on entries of its own sort.
template <typename Interface, typename Handle, Sort kSort>
class IteratorImpl final : public Interface {
 public:
  explicit IteratorImpl(std::unique_ptr<NodeIterator> entries) : entries_(std::move(entries)) {
    if (entries_ == nullptr) {
      AssertFailed("NodeItr.get()", COMMON_SOURCE_NAME, __LINE__);
      return;
    }
    SkipOtherSort();
  }

  void Next() override {
    entries_->Next();
    SkipOtherSort();
  }
  bool IsValid() override { return entries_ != nullptr && entries_->IsValid(); }
  auto Open() -> decltype(std::declval<Interface&>().Open()) override {
    NodePtr child;
    if (!GetNode(*entries_, child).IsSuccess()) return nullptr;
    return std::make_unique<Handle>(std::move(child));
  }

 private:
  void SkipOtherSort() {
    while (entries_->IsValid() && entries_->GetSort() != kSort) entries_->Next();
  }

  std::unique_ptr<NodeIterator> entries_;
};

class RegKeyImpl final : public RegKey {
 public:
  explicit RegKeyImpl(NodePtr node) : node_(std::move(node)) {
    if (node_ == nullptr) AssertFailed("NodePtr", COMMON_SOURCE_NAME, __LINE__);
  }

  Error GetName(String& name) override {
    name = node_->GetName();
    return Error();
  }

  std::unique_ptr<ValueIterator> GetValueIterator() override {
    return MakeIterator<ValueIterator, RegValueImpl, VALUE>();
  }
  std::unique_ptr<KeyIterator> GetKeyIterator() override {
    return MakeIterator<KeyIterator, RegKeyImpl, KEY>();
  }

  Error CreateValue(const char16_t* name, std::unique_ptr<RegValue>& value) override {
    if (!CheckName(name, __LINE__)) {
      return MakeValueError(kRegistryValueNotFound, name,
                            ERROR_LOCATION_AT("CreateValue", __LINE__));
    }
    NodePtr child;
    bool existed = false;
    Error error = TryHoldChild(node_, VALUE, name, child, existed);
    if (!error.IsSuccess()) return error;
    {
      const std::unique_ptr<LockedProps> props = LockedProps::Make(child);
      if (props == nullptr) {
        return MakeRegistryError(kRegistryValueUnreachable,
                                 ERROR_LOCATION_AT("CreateValue", __LINE__));
      }
      // A new value reads back as the empty "TString".
      if (!existed) {
        props->Props().SetAttribute(kTypeAttribute, u"TString");
        props->Props().SetText(String());
      }
    }
    value = std::make_unique<RegValueImpl>(std::move(child));
    return Error();
  }

  Error OpenValue(const char16_t* name, std::unique_ptr<RegValue>& value) override {
    bool found = false;
    Error error = CheckName(name, __LINE__)
                      ? OpenPath<RegValueImpl>(node_, VALUE, name, value, found)
                      : Error();
    if (!found) {
      return MakeValueError(kRegistryValueNotFound, name, ERROR_LOCATION_AT("OpenValue", __LINE__));
    }
    return error;
  }

  Error DeleteValue(const char16_t* name) override {
    // The key's mutex before the value's, as everywhere: a deletion of the key itself
    // takes them in this order too. The value is found under it, so that no sibling
    // deleted meanwhile can shift it.
    std::lock_guard<Mutex> keyLock(node_->GetMutex());
    const bool plainName =
        CheckName(name, __LINE__) && StringView(name).find(u'\\') == StringView::npos;
    const std::unique_ptr<ItemIterator> entry =
        plainName ? FindChild(*node_, VALUE, name) : nullptr;
    if (entry == nullptr) {
      return MakeValueError(kRegistryValueNotFound, name,
                            ERROR_LOCATION_AT("DeleteValue", __LINE__));
    }
    NodePtr child;
    Error error = GetEntryNode(node_, *entry, child);
    if (!error.IsSuccess()) return error;
    const std::unique_ptr<LockedProps> props = LockedProps::Make(child);
    if (props == nullptr) {
      return MakeValueError(kRegistryValueUnreachable, name,
                            ERROR_LOCATION_AT("DeleteValue", __LINE__));
    }
    return DeleteEntry(*node_, *entry);
  }

  Error CreateSubkey(const char16_t* path, std::unique_ptr<RegKey>& key) override {
    if (!CheckName(path, __LINE__)) {
      return MakeKeyError(kRegistryKeyNotFound, path, ERROR_LOCATION_AT("CreateSubkey", __LINE__));
    }
    NodePtr current = node_;
    StringView rest = path;
    for (;;) {
      const std::size_t separator = rest.find(u'\\');
      NodePtr child;
      bool existed = false;
      Error error = TryHoldChild(current, KEY, String(rest.substr(0, separator)), child, existed);
      if (!error.IsSuccess()) return error;
      current = std::move(child);
      if (separator == StringView::npos) break;
      rest.remove_prefix(separator + 1);
    }
    key = std::make_unique<RegKeyImpl>(std::move(current));
    return Error();
  }

  Error OpenSubkey(const char16_t* path, std::unique_ptr<RegKey>& key) override {
    bool found = false;
    Error error =
        CheckName(path, __LINE__) ? OpenPath<RegKeyImpl>(node_, KEY, path, key, found) : Error();
    if (!found) {
      return MakeKeyError(kRegistryKeyNotFound, path, ERROR_LOCATION_AT("OpenSubkey", __LINE__));
    }
    return error;
  }

  Error DeleteSubkey(const char16_t* path) override {
    bool found = false;
    Error error = CheckName(path, __LINE__) ? DeletePath(node_, KEY, path, found) : Error();
    if (!found) {
      return MakeKeyError(kRegistryKeyNotFound, path, ERROR_LOCATION_AT("DeleteSubkey", __LINE__));
    }
    return error;
  }

  Error DeleteTree(const char16_t* path) override { return DeleteSubkey(path); }

 private:
  template <typename Interface, typename Handle, Sort kSort>
  std::unique_ptr<Interface> MakeIterator() {
    std::unique_ptr<NodeIterator> entries = NodeIterator::Make(node_);
    if (entries == nullptr) return nullptr;
    return std::make_unique<IteratorImpl<Interface, Handle, kSort>>(std::move(entries));
  }

  NodePtr node_;
};

// The root key names in the order of their handles.
constexpr const char16_t* kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER",
                                          u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};

}  // namespace

bool IsPlainPathComponent(StringView text) {
  return !text.empty() && text != u"." && text != u".." &&
         text.find_first_of(u"/\\") == StringView::npos;
}

std::unique_ptr<RegKey> MakeKey(NodePtr node) {
  return std::make_unique<RegKeyImpl>(std::move(node));
}

Error DoCreateRegistry(std::unique_ptr<RegKey>& key, std::uint32_t root, rio_dir* base,
                       std::unique_ptr<StandardTree> tree) {
  if (base == nullptr) {
    return MakeRegistryError(kRegistryCannotCreate,
                             ERROR_LOCATION_AT("DoCreateRegistry", __LINE__));
  }
  auto fab = std::make_unique<CommonDirItemFab>(ReopenWritable(*base));
  if (tree == nullptr || fab == nullptr) {
    AssertFailed("StandardTreeHolder.get() && Fab.get()", COMMON_SOURCE_NAME, __LINE__);
    return MakeRegistryError(kRegistryCannotCreate,
                             ERROR_LOCATION_AT("DoCreateRegistry", __LINE__));
  }
  const std::unique_ptr<RegKey> rootKey = MakeKey(std::make_shared<Node>(
      u"root", nullptr, std::make_unique<RootItem>(std::move(tree), std::move(fab))));
  if (root < kRegistryClassesRoot || root > kRegistryUsers) {
    return MakeRegistryError(kRegistryCannotCreate,
                             ERROR_LOCATION_AT("DoCreateRegistry", __LINE__));
  }
  // The opened key holds the root node, and so the whole view, alive.
  return rootKey->OpenSubkey(kRootNames[root - kRegistryClassesRoot], key);
}

Error OpenRegistryView(std::unique_ptr<RegKey>& key, std::uint32_t root, const String& company,
                       const String& machineBase, const String& userDirectory) {
  std::unique_ptr<StandardTree> tree = BuildStandardTree(machineBase, company);
  MountDirectory(*tree, u"HKEY_CURRENT_USER", {userDirectory, kUserPrefix, kSuffix});
  const std::unique_ptr<posix_dir> workingDir = OpenCurrentDir();
  const std::unique_ptr<i_dir> rootDir = workingDir->OpenDir(u"/");
  Error error = TakeLastError(*workingDir);
  if (!error.IsSuccess()) return error;
  return DoCreateRegistry(key, root, dynamic_cast<rio_dir*>(rootDir.get()), std::move(tree));
}

}  // namespace Registry::Detail

Error CreateRegistry(std::unique_ptr<RegKey>& key, std::uint32_t root, bool) {
  return Registry::Detail::CreateRegistryFor(key, root,
                                             GetLocalizedText(MessageKey::CompanyKeyName));
}

namespace Registry::Detail {

Error CreateRegistryFor(std::unique_ptr<RegKey>& key, std::uint32_t root, const char16_t* company) {
  if (company == nullptr || !IsPlainPathComponent(company)) {
    return MakeRegistryError(kRegistryCannotCreate, ERROR_LOCATION_AT("CreateRegistry", __LINE__));
  }
  // The account's home directory, even an empty one; the environment only without account.
  std::string home;
  UserInfo user;
  if (GetUserInfo(static_cast<std::uint32_t>(getuid()), user)) {
    home = user.home;
  } else if (const char* variable = std::getenv("HOME")) {
    home = variable;
  }
  const String homeDirectory = FromNativeFileName(home.c_str());
  const String userDirectory =
      homeDirectory.empty() ? String(kMachineBase) : homeDirectory + u"/." + company;
  return OpenRegistryView(key, root, company, kMachineBase, userDirectory);
}

}  // namespace Registry::Detail

Error OpenRegistryKey(std::uint32_t root, const char16_t* path, std::unique_ptr<RegKey>& key,
                      bool flag) {
  std::unique_ptr<RegKey> rootKey;
  Error error = CreateRegistry(rootKey, root, flag);
  if (!error.IsSuccess()) return error;
  return rootKey->OpenSubkey(path, key);
}

Error ReadRegistryKeyValue(RegKey& key, const char16_t* name, RegValueData& data, bool) {
  std::unique_ptr<RegValue> value;
  Error error = key.OpenValue(name, value);
  if (!error.IsSuccess()) return error;
  return value->GetValue(data);
}

Error ReadRegistryValue(std::uint32_t root, const char16_t* path, const char16_t* name,
                        RegValueData& data, bool flag) {
  std::unique_ptr<RegKey> key;
  Error error = OpenRegistryKey(root, path, key, true);
  if (!error.IsSuccess()) return error;
  return ReadRegistryKeyValue(*key, name, data, flag);
}

}  // namespace Common
