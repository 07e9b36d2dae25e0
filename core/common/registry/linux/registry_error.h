// The errors of the registry store: each code with its own message, some with a named field.
#pragma once

#include <cstdint>

#include "core/common/error.h"

namespace Common::Registry::Detail {

// An error of one of the store's codes with its message and no fields.
Error MakeRegistryError(std::uint32_t code, LineTag tag, const char* file, const char* function,
                        std::uint32_t line) noexcept;

// The same with the field list "Key,$module", "Key" holding `path` as given.
Error MakeKeyError(std::uint32_t code, const char16_t* path, LineTag tag, const char* file,
                   const char* function, std::uint32_t line) noexcept;

// The same with the field list "Value,$module", "Value" holding `name` as given.
Error MakeValueError(std::uint32_t code, const char16_t* name, LineTag tag, const char* file,
                     const char* function, std::uint32_t line) noexcept;

}  // namespace Common::Registry::Detail
