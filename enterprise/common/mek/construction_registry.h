// The process-wide registry of construction functions by type name.
#pragma once

#include <functional>
#include <map>

#include "core/common/string.h"
#include "enterprise/common/mek/fluent_unit_builder.h"

namespace Mek {

// Appends a declared type's default unit at the builder's position, inside a composite
// the caller has opened and closes: the type's "Is" trait and its fields with their
// defaults. Returns the builder after its last call.
using ConstructionFunction = Util::FluentUnitBuilder (*)(Util::FluentUnitBuilder);

// Type names order by their UTF-16 code units (std::u16string's own order), a proper
// prefix first: the order in which the types are declared to the host.
using ConstructionFunctionMap =
    std::map<Common::String, ConstructionFunction, std::less<Common::String>>;

// Called from static initialisation, one type at a time, before any reader; a name
// registered again keeps its place and takes the new function. Nothing is locked.
void RegisterConstructionFunction(const Common::String& typeName, ConstructionFunction function);

// A copy of every registration so far; later registrations do not reach it.
ConstructionFunctionMap GetConstructionFunctions();

}  // namespace Mek
