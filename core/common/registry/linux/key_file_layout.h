// The element and attribute names of key files.
#pragma once

namespace Common::Registry::Detail {

// A key file is a "registry" root named after its first-level key, holding "value" and "key"
// elements; every child element that is not a "value" counts as a key. All carry "name";
// values also "type", with their data as the first text segment.
inline constexpr char kRootElement[] = "registry";
inline constexpr char kKeyElement[] = "key";
inline constexpr char kValueElement[] = "value";
inline constexpr char kNameAttribute[] = "name";
inline constexpr char kTypeAttribute[] = "type";

}  // namespace Common::Registry::Detail
