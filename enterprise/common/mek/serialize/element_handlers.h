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

// The frame that the element `tag` maps onto below `current`. An empty name maps onto the
// current unit with a copy of its frame; any other name is a property of the current
// composite, reached under the path "<current path>.<name>". Failures are Common::Error
// kDeserializerErrorCode with the field "Unit", which describes the current unit's layout
// and never a value; `current` stays as it was.
Frame ResolveElement(const ElementTag& tag, Frame& current);

}  // namespace Mek::Serialization::Detail
