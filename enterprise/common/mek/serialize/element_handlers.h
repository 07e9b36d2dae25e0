// How an element name is resolved against the current element of the unit deserializer.
#pragma once

#include <cstdint>
#include <string>

#include "enterprise/common/mek/serialize/mek_deserializer.h"

namespace Mek::Serialization::Detail {

using Frame = MEKDeserializer::Frame;

// A frame over `unit`: nothing read yet, the tag copied, the polymorph flag from the unit.
Frame MakeFrame(const View::Unit& unit, const ElementTag& tag, std::string path,
                std::uint64_t itemCount);

// The frame that the element `tag` maps onto below `current`. Nineteen names are reserved
// for the parts of containers, pointers, optional values and polymorphic objects:
//   "vector", "map", "multimap", "set", "list"  the current array, with its item count
//   "item"                          the next unread item; the index is consumed even when
//                                   the fetch fails
//   "raw_ptr", "auto_ptr", "shared_ptr"         the current unit, if a trait "IsReference"
//                                   holds the name as text
//   "optional", "optional_type", "checked_type" the same with a trait "IsOptional"
//   "ptr_value"                     the current unit
//   "ptr_mark", "is_null", "is_init"            the value of the trait named so
//   "ClassID"                       the value of the trait "IsPolymorph"
//   "Object"                        the current unit if it has a trait "IsPolymorph", else
//                                   the property "Object"
//   "value"                         the property "value" of a unit with a trait
//                                   "IsRecursive", else the current unit
// The reserved names keep the current path. An empty name maps onto the current unit with a
// copy of its frame; any other name is a property of the current composite, reached under
// the path "<current path>.<name>". Failures of these rules are Common::Error
// kDeserializerErrorCode with the field "Unit", which describes the current unit's layout
// and never a value; the model's own errors pass through. `current` stays as it was but for
// a consumed item.
Frame ResolveElement(const ElementTag& tag, Frame& current);

}  // namespace Mek::Serialization::Detail
