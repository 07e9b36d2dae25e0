// The errors of the registry store: the message of each code and the two field kinds.
#include "core/common/registry/linux/registry_error.h"

#include "core/common/error_info.h"
#include "core/common/localized_text.h"
#include "core/include/common/registry/registry.h"

namespace Common::Registry::Detail {
namespace {

using KeyErrorInfo = ErrorInfo<WideTextField<"Key">>;
using ValueErrorInfo = ErrorInfo<WideTextField<"Value">>;

// All three makers below take their message from here, so a new code of the store needs its own
// case.
const char16_t* MessageOf(std::uint32_t code) noexcept {
  switch (code) {
    case kRegistryNotPossibleHere:
      return GetLocalizedText(MessageKey::RegistryNotPossibleHere);
    case kRegistryCannotCreate:
      return GetLocalizedText(MessageKey::RegistryCannotCreate);
    case kRegistryValueUnreachable:
      return GetLocalizedText(MessageKey::RegistryValueUnreachable);
    case kRegistryUnknownValueType:
      return GetLocalizedText(MessageKey::RegistryUnknownValueType);
    case kRegistryKeyGone:
      return GetLocalizedText(MessageKey::RegistryKeyGone);
    case kRegistryEntryGone:
      return GetLocalizedText(MessageKey::RegistryEntryGone);
    case kRegistryMountFailed:
      return GetLocalizedText(MessageKey::RegistryMountFailed);
    case kRegistryElementNotRemoved:
      return GetLocalizedText(MessageKey::RegistryElementNotRemoved);
    case kRegistryKeyNotFound:
      return GetLocalizedText(MessageKey::RegistryKeyNotFound);
    case kRegistryValueNotFound:
      return GetLocalizedText(MessageKey::RegistryValueNotFound);
    case kRegistryWrongValueType:
      return GetLocalizedText(MessageKey::RegistryWrongValueType);
    // A code outside the list is no failure here: the error is still made with that code, only its
    // message pointer is null.
    default:
      return nullptr;
  }
}

}  // namespace

// The last four parameters say where the error was raised and are handed on unchanged. Callers
// fill them with the one macro ERROR_LOCATION_AT, which expands to tag, file, function and line,
// so their order here has to match that expansion.
Error MakeRegistryError(std::uint32_t code, LineTag tag, const char* file, const char* function,
                        std::uint32_t line) noexcept {
  return Error(code, MessageOf(code), tag, file, function, line);
}

Error MakeKeyError(std::uint32_t code, const char16_t* path, LineTag tag, const char* file,
                   const char* function, std::uint32_t line) noexcept {
  // A null path becomes an empty text, so the "Key" field is still made from a valid pointer.
  return KeyErrorInfo::Make(code, MessageOf(code), path ? path : u"", tag, file, function, line);
}

Error MakeValueError(std::uint32_t code, const char16_t* name, LineTag tag, const char* file,
                     const char* function, std::uint32_t line) noexcept {
  // As with the key, a null name is stored as an empty "Value". The field kind is the only
  // difference between the two makers; code and message are handled alike.
  return ValueErrorInfo::Make(code, MessageOf(code), name ? name : u"", tag, file, function, line);
}

}  // namespace Common::Registry::Detail
