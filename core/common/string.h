// The text type of the whole system: UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

namespace Common {

using String = std::u16string;
using StringView = std::u16string_view;

}  // namespace Common
