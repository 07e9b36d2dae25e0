// Names made from UTF-16 text.
#include "enterprise/common/mek/name.h"

#include "core/common/string_utils.h"

namespace Mek {

Name::Name(const Common::String& text) : Name(Common::Utf16ToUtf8String(text.c_str())) {}

}  // namespace Mek
