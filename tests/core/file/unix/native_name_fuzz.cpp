// Fuzzes file-name conversion: native names come back to the same bytes, any text converts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file/unix/native_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string native(reinterpret_cast<const char*>(data), size);
  native = native.c_str();  // a name ends at its first zero byte
  const Common::String name = FromNativeFileName(native.c_str());
  // Every name found on disk leads back to its own bytes.
  if (ToNativeFileName(name.c_str()) != native) std::abort();

  // Any UTF-16 text converts or gives the empty name, without crashing.
  Common::String units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  ToNativeFileName(units.c_str());
  return 0;
}
