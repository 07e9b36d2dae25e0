// Binary form of an error chain: written byte for byte and read back as data-only nodes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"

namespace Common {

// 0x01, then per node: code, line tag, UTF-8 message, typed named fields, "$file",
// "$func" and "$line", and a closing zero byte. Throws std::bad_alloc when memory runs out.
std::unique_ptr<unsigned char[]> SerializeError(const Error& error, std::uint32_t& length);

// Never fails and never reads past `length`: damaged or truncated input ends the chain at
// the last complete node; exhausted memory gives the out-of-memory error and keeps nothing.
// The nodes answer only the fields the form carried; their file and function names are
// interned for the life of the process.
Error DeserializeError(const unsigned char* bytes, std::uint32_t length);

namespace Detail {

// How many field-name entries of read-back nodes the calling thread has stepped over so far,
// in field lookups and in writing; tests bound the cost of writing with it.
std::uint64_t GetFieldNameStepsForTesting() noexcept;

}  // namespace Detail

}  // namespace Common
