// Localized message texts: message keys looked up in the host's text bundle.
#pragma once

#include <cstdint>

#include "core/common/message_keys.h"

namespace Common {

// The stamp of text tables made by the same build as the program.
inline constexpr std::uint32_t TextBundleStamp = 12030;

// The zero-terminated UTF-16 text of `key` in the current language, or null while the
// host has delivered no table. Texts stay valid for the life of the process. errno is
// left as it was, so that a caller can still read the errno of its failed call.
const char16_t* GetLocalizedText(MessageKey key) noexcept;

// The language-event callback: fetches the current table; a missing table or one of
// another build stops the process.
void OnLanguageChanged();

namespace Detail {

// True when `address` lies inside the currently loaded text table.
bool IsInLoadedBundle(const void* address) noexcept;

}  // namespace Detail
}  // namespace Common
