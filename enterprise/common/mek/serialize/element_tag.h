// The name of an element of a serialized value, with what the loading code carries along.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Serialization {

// A reader resolves the name; the other members belong to the framework's loading code,
// which gives them their meaning, and a reader only copies them. A tag made from a name
// alone has them all zero or empty.
struct ElementTag {
  ElementTag() = default;
  explicit ElementTag(std::string elementName) : name(std::move(elementName)) {}

  friend bool operator==(const ElementTag&, const ElementTag&) = default;

  // UTF-8.
  std::string name;
  std::uint64_t carried1 = 0;
  std::shared_ptr<const void> carried2;
  std::shared_ptr<const void> carried3;
  bool carried4 = false;
  std::uint32_t carried5 = 0;
  std::uint64_t carried6 = 0;
};

// Names of elements that the framework's loading code uses with every reader.
inline constexpr char kClassIdElement[] = "ClassID";
inline constexpr char kObjectElement[] = "Object";

}  // namespace Serialization
