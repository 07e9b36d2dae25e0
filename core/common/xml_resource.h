// Keyed strings of the resource module's "resource.xml".
#pragma once

namespace Common {

// The value stored under `key`, or null. The document is opened on first use and stays
// open, and the value valid, until the process exits.
const char16_t* GetResourceXmlString(const char* key);

}  // namespace Common
