// Fuzzes percent-decoding: it either decodes or throws the documented error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/common/error.h"
#include "core/common/uri/utils.h"

// Feeds arbitrary bytes, embedded nulls included, to DecodeSymbols and aborts when the result is
// longer than the input or when the error is not 0x260006 with 0x260005 as its cause.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const std::string decoded = Common::DecodeSymbols(text);
    if (decoded.size() > text.size()) std::abort();
  } catch (const Common::Error& error) {
    if (error.GetCode() != 0x260006 || error.GetSubError().GetCode() != 0x260005) std::abort();
  }
  return 0;
}
