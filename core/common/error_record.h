// Layout of error-node records: the message word, field words and inline texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/error.h"

namespace Common::Detail {

// Field types; the letters are those of the binary form of errors.
enum class FieldType : char { Narrow = 'A', Wide = 'W', Number = 'N' };

// A text or number to be stored in a record.
struct RecordField {
  FieldType type;
  const void* text;  // Narrow or Wide: zero-terminated, or null for none.
  std::int64_t number;
};

// A record that has a message word: the head, then the message word, then one word per
// field. A text word is 0 (none), an offset below `size` (inline text) or an address.
struct MessageRecord {
  ErrorNode head;
  std::uint64_t words[1];
};

// Builds a record of the kind `ops` with the message and the fields, texts of the loaded
// bundle referenced and others copied inline. Null when memory runs out.
ErrorNode* MakeRecord(std::uint32_t code, const ErrorNodeOps* ops, const RecordField& message,
                      const RecordField* fields, std::size_t fieldCount, LineTag tag,
                      const char* file, const char* function, std::uint32_t line) noexcept;

// Word `index` of a message record (0 is the message, 1 the first field).
std::uint64_t GetRecordWord(const ErrorNode* node, std::size_t index) noexcept;
const char* GetRecordNarrowText(const ErrorNode* node, std::uint64_t word) noexcept;
const char16_t* GetRecordWideText(const ErrorNode* node, std::uint64_t word) noexcept;

// The shared operations of message records.
void FreeRecord(ErrorNode* node) noexcept;
ErrorNode* CloneRecord(const ErrorNode* node) noexcept;
void GetWideRecordMessage(String& out, const ErrorNode* node);

// The answer to the narrow field `name` that every node kind gives: the module name for
// "$module", else null.
const char* GetModuleField(const char* name) noexcept;

// Error records are allocated here so that tests can simulate exhausted memory.
using NodeAllocateFunction = void* (*)(std::size_t size);
void* AllocateNode(std::size_t size) noexcept;
NodeAllocateFunction SetNodeAllocatorForTesting(NodeAllocateFunction allocate) noexcept;

}  // namespace Common::Detail
