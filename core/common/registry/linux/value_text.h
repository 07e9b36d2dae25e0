// The text form of registry values: the type names and how each type's data is written.
#pragma once

#include "core/common/error.h"
#include "core/common/string.h"
#include "core/include/common/registry/registry.h"

namespace Common::Registry::Detail {

// The "type" attribute and the element text (the data between double quotes) of `data`.
void Serialize(const RegValueData& data, String& type, String& text);

// The data of an element with that "type" attribute and first text segment; `data` is
// replaced only on success. 0xBE0063 for an unknown type, 0xBE0062 for a text that does
// not decode, both located at Deserialize.
Error Deserialize(const String& type, const String& text, RegValueData& data);

}  // namespace Common::Registry::Detail
