// The fixed upper levels of a registry view: mounting directories and the standard tree.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
// A fixed base replaces the hash of the name. Other sources carry this same name, and with hashed
// bases equal line numbers in two of them would give equal tags.
#define COMMON_SOURCE_TAG_BASE 0xBE57A9D7EE000000ULL

#include "core/common/registry/linux/standard_tree.h"

#include "core/common/assert.h"

namespace Common::Registry::Detail {
namespace {

constexpr char16_t kSuffix[] = u".config";

}  // namespace

void MountDirectory(StandardTree& tree, StringView path, MountPoint mount) {
  StandardTree* node = &tree;
  for (;;) {
    // A mounted directory has no child list, so a path leading through one ends here; std::get<0>
    // below would throw on it.
    if (node->IsLeaf()) {
      AssertFailed("!tree.IsLeaf()", COMMON_SOURCE_NAME, __LINE__);
      return;
    }
    auto& children = std::get<0>(node->content);
    const std::size_t separator = path.find(u'\\');
    // On the last component `separator` is npos, and substr then yields the whole rest.
    const StringView name = path.substr(0, separator);
    COMMON_ASSERT(!name.empty());
    if (separator == StringView::npos) {
      auto leaf = std::make_unique<StandardTree>();
      leaf->name = String(name);
      leaf->content = std::move(mount);
      children.push_back(std::move(leaf));
      return;
    }
    StandardTree* next = nullptr;
    for (const auto& child : children) {
      if (child->name == name) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) {
      children.push_back(std::make_unique<StandardTree>());
      // The raw pointer stays valid when the vector grows, because the nodes themselves live on
      // the heap.
      next = children.back().get();
      next->name = String(name);
    }
    node = next;
    path.remove_prefix(separator + 1);
  }
}

std::unique_ptr<StandardTree> BuildStandardTree(const String& base, const String& company) {
  auto tree = std::make_unique<StandardTree>();
  tree->name = u"root";
  MountDirectory(*tree, u"HKEY_LOCAL_MACHINE\\Software\\" + company, {base, u"", kSuffix});
  // Reuses the "HKEY_LOCAL_MACHINE" and "Software" nodes of the call before and adds a "Policies"
  // list node beside the company leaf. The path is a view of a temporary string, which is enough
  // as MountDirectory copies each name.
  MountDirectory(*tree, u"HKEY_LOCAL_MACHINE\\Software\\Policies\\" + company,
                 {base + u"/Policies", u"", kSuffix});
  MountDirectory(*tree, u"HKEY_CLASSES_ROOT", {base + u"/ClassesRoot", u"", kSuffix});
  MountDirectory(*tree, u"HKEY_USERS", {base + u"/Users", u"", kSuffix});
  return tree;
}

}  // namespace Common::Registry::Detail
