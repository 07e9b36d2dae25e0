// Lookup of the value for a key in a composite or in an array of {"first", "second"} pairs.
#pragma once

#include "enterprise/common/mek/construction.h"

// A composite maps its property names to their values. An array maps the "first" texts of
// its items to their "second" values: only composite items with a property "first" count,
// a "first" of another kind than string reads as the empty text, and the first item whose
// "first" equals the key (byte for byte in UTF-8) decides, even when it has no "second".
// A null unit, a missing key and a unit of another kind give null.
namespace Mek {

const View::Unit* FindMapElement(const View::Unit* unit, const Name& key);
Construction::Unit* FindMapElement(Construction::Unit* unit, const Name& key);

}  // namespace Mek
