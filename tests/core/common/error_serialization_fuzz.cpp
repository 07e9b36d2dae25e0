// Fuzz target: DeserializeError on arbitrary bytes, then every lookup and a stable rewrite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/common/error_serialization.h"
#include "tests/core/common/looked_up_copy.h"

namespace {

// Keeps the reads of every answered text from being optimised away.
volatile std::size_t g_readBytes = 0;

void Touch(const Common::Error& error) {
  for (const Common::ErrorNode* node = error.GetHead(); node != nullptr; node = node->next) {
    Common::String message;
    node->ops->GetMessage(message, node);
    g_readBytes = g_readBytes + message.size();
    std::string names = node->ops->GetFieldNames(node);
    names += ",$module,";
    std::size_t start = 0;
    for (std::size_t comma; (comma = names.find(',', start)) != std::string::npos;
         start = comma + 1) {
      const std::string name = names.substr(start, comma - start);
      node->ops->GetNumberField(node, name.c_str());
      if (const char* text = node->ops->GetTextField(node, name.c_str())) {
        g_readBytes = g_readBytes + std::strlen(text);
      }
      if (const char16_t* wide = node->ops->GetWideTextField(node, name.c_str())) {
        g_readBytes = g_readBytes + std::char_traits<char16_t>::length(wide);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > UINT32_MAX) return 0;
  const Common::Error error = Common::DeserializeError(data, static_cast<std::uint32_t>(size));
  Touch(error);
  // Rewriting converges: after one round no field name holds a comma (which would shift the
  // names against their values), and from then on the bytes stay the same.
  std::uint32_t length = 0;
  auto bytes = Common::SerializeError(error, length);
  // The walk over read-back fields writes what the field lookups answer.
  std::uint32_t lookedUpLength = 0;
  const auto lookedUp =
      Common::SerializeError(Common::Testing::LookedUpCopy(error), lookedUpLength);
  if (lookedUpLength != length || std::memcmp(bytes.get(), lookedUp.get(), length) != 0) {
    std::abort();
  }
  for (int round = 0; round < 2; ++round) {
    const Common::Error again = Common::DeserializeError(bytes.get(), length);
    Touch(again);
    std::uint32_t againLength = 0;
    auto againBytes = Common::SerializeError(again, againLength);
    if (round == 1 &&
        (againLength != length || std::memcmp(bytes.get(), againBytes.get(), length) != 0)) {
      std::abort();
    }
    bytes = std::move(againBytes);
    length = againLength;
  }
  return 0;
}
