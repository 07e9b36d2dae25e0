// The registry views: key and value handles over nodes, and the making of a view.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/registry/linux/node.h"
#include "core/common/registry/linux/standard_tree.h"
#include "core/include/common/registry/registry.h"
#include "core/include/file/dir.h"

namespace Common::Registry::Detail {

// The company word names the per-user directory and two mount keys, so it has to be one
// plain path component: not empty, no '/' or '\', not "." or "..".
bool IsPlainPathComponent(StringView text);

// The key handle of a node.
std::unique_ptr<RegKey> MakeKey(NodePtr node);

// Makes the view of `tree`, whose mount paths are resolved from `base`, and opens the key of
// `root` in it; 0xBE0061 without a base or for another root.
Error DoCreateRegistry(std::unique_ptr<RegKey>& key, std::uint32_t root, rio_dir* base,
                       std::unique_ptr<StandardTree> tree);

// CreateRegistry with the company word given: a view of "/etc/Orvanta" and the directory
// "." + `company` in the user's home directory (or "/etc/Orvanta" without a home), opened at
// `root`; 0xBE0061 without a company word or with one that is no plain path component.
Error CreateRegistryFor(std::unique_ptr<RegKey>& key, std::uint32_t root, const char16_t* company);

// A view with the machine-wide part below `machineBase` and the current user's key files in
// `userDirectory`, opened at `root`: what CreateRegistry makes for "/etc/Orvanta" and the
// user's directory.
Error OpenRegistryView(std::unique_ptr<RegKey>& key, std::uint32_t root, const String& company,
                       const String& machineBase, const String& userDirectory);

}  // namespace Common::Registry::Detail
