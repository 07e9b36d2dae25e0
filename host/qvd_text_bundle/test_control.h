// Host side, tests only: controls of the text-bundle stand-in.
#pragma once

#include "ext/include/host/api.h"

namespace HostTest {

enum class TextBundleMode {
  kNormal,      // the table of the current language
  kNoTable,     // null
  kWrongStamp,  // the current table with a stamp of another build
};

// Selects the language whose table is handed out ("en", "de"); false when unknown.
HOST_API bool SetTextBundleLanguage(const char* language);
HOST_API void SetTextBundleMode(TextBundleMode mode);

}  // namespace HostTest
