// Fuzzes file-name conversion: native names come back to the same bytes, a name converts the
// same wherever it falls against the converter's chunks, and any text converts.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/file/unix/native_name.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The converter follows the locale at its first use.
  return std::setlocale(LC_ALL, "C.UTF-8") == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string native(reinterpret_cast<const char*>(data), size);
  native = native.c_str();  // a name ends at its first zero byte
  const Common::String name = FromNativeFileName(native.c_str());
  // Every name found on disk leads back to its own bytes.
  if (ToNativeFileName(name.c_str()) != native) std::abort();

  // After a run of ASCII the same units follow, so a sequence converts alike wherever it
  // falls against ICU's chunks of 1024 units. The first two bytes choose the run's length.
  const std::size_t shift = size >= 2 ? (data[0] | data[1] << 8) % 2048 : 0;
  const std::string pad(shift, 'a');
  const Common::String widePad(shift, u'a');
  if (FromNativeFileName((pad + native).c_str()) != widePad + name) std::abort();

  // Any UTF-16 text converts or gives the empty name, without crashing, and a run of ASCII
  // before it changes nothing else.
  Common::String units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  units = units.c_str();
  const std::string converted = ToNativeFileName(units.c_str());
  const bool failed = converted.empty() && !units.empty();
  if (ToNativeFileName((widePad + units).c_str()) != (failed ? std::string() : pad + converted)) {
    std::abort();
  }
  return 0;
}
