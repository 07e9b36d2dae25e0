// Typed reads of one registry value: a number from a "Tdword", a text from a "TString".
#pragma once

#include <cstdint>

#include "core/include/common/registry/registry.h"

namespace Common::Detail {

// 0xBE0083 located at RegistryReadValue of this header.
Error MakeWrongValueTypeError() noexcept;

template <typename Value, int kType>
Error ReadTypedRegistryValue(std::uint32_t root, const char16_t* path, const char16_t* name,
                             Value& out, bool flag) {
  RegValueData data;
  Error error = ReadRegistryValue(root, path, name, data, flag);
  if (!error.IsSuccess()) return error;
  if (data.which() != kType) return MakeWrongValueTypeError();
  out = boost::get<Value>(data);
  return Error();
}

}  // namespace Common::Detail

// The value `name` of the key at `path` below `root`, when it is a "Tdword"; `out` is written
// only on success.
inline Common::Error RegistryReadValue(std::uint32_t root, const char16_t* path,
                                       const char16_t* name, std::uint32_t& out, bool flag) {
  return Common::Detail::ReadTypedRegistryValue<std::uint32_t, Common::kRegDword>(root, path, name,
                                                                                  out, flag);
}

// The same for a "TString".
inline Common::Error RegistryReadValue(std::uint32_t root, const char16_t* path,
                                       const char16_t* name, Common::String& out, bool flag) {
  return Common::Detail::ReadTypedRegistryValue<Common::String, Common::kRegString>(
      root, path, name, out, flag);
}
