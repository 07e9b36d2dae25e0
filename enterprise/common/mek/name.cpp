// Names made from UTF-16 text, and the UTF-16 text of names.
#include "enterprise/common/mek/name.h"

#include "core/common/string_utils.h"

namespace Mek {

Name::Name(const Common::String& text) : Name(Common::Utf16ToUtf8String(text.c_str())) {}

Common::String NameText(const Name& name) { return Common::StringFromUtf8(name.GetText()); }

}  // namespace Mek
