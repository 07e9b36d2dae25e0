// File names between UTF-16 and the native multibyte encoding, loss-free for any bytes.
#pragma once

#include <string>

#include "core/common/string.h"

// The native form of a UTF-16 name; U+F880..U+F8FF stand for the raw bytes 0x80..0xFF.
// Empty when a character has no native form.
std::string ToNativeFileName(const char16_t* name);

// The UTF-16 form of a native name; bytes that do not decode become U+F880..U+F8FF.
Common::String FromNativeFileName(const char* name);

namespace Detail {

// Whether a conversion has opened the process-wide converter yet.
bool IsNameConverterOpen() noexcept;

}  // namespace Detail
