// Reference-counted error value shared by every interface, and its chain of error nodes.
#pragma once

#include <cstdint>

#include "core/common/source_name.h"
#include "core/common/string.h"
#include "ext/include/host/api.h"

namespace Common {

// Source-location tag: a number fixed per source name plus the line number.
using LineTag = std::uint64_t;

struct ErrorNode;

// The seven operations of one node kind, in this order; a node's kind is known only
// through its table.
struct ErrorNodeOps {
  void (*Free)(ErrorNode* node);
  ErrorNode* (*Clone)(const ErrorNode* node);
  void (*GetMessage)(String& out, const ErrorNode* node);
  std::int64_t (*GetNumberField)(const ErrorNode* node, const char* name);
  const char* (*GetTextField)(const ErrorNode* node, const char* name);
  const char16_t* (*GetWideTextField)(const ErrorNode* node, const char* name);
  const char* (*GetFieldNames)(const ErrorNode* node);
};

// Common head of every node record. Records are trivially copyable: inline texts are
// addressed by offsets from the record's start, so a byte copy is a valid node. `count`
// is changed only atomically (through std::atomic_ref).
struct ErrorNode {
  std::int64_t count;
  std::uint32_t code;
  ErrorNode* next;
  const ErrorNodeOps* ops;
  LineTag lineTag;
  const char* file;
  const char* function;
  std::uint32_t line;
  // Total size of the record in bytes; the POSIX node keeps its errno here instead.
  std::uint32_t size;
};

// The error value: empty (success, code 0) or a shared chain whose head is the error and
// whose following nodes are its causes. Copies share the chain; a shared node is cloned
// before it is changed. Errors compare equal when their codes are equal.
// The one virtual operation exists for the type identity only; the host's virtual table
// has no destructor slot, so the destructor stays non-virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class HOST_API Error {
 public:
  constexpr Error() noexcept = default;
  Error(std::uint32_t code, LineTag tag, const char* file, const char* function,
        std::uint32_t line) noexcept;
  // Each byte of `message` is one character (no UTF-8 decoding).
  Error(std::uint32_t code, const char* message, LineTag tag, const char* file,
        const char* function, std::uint32_t line) noexcept;
  // A text of the loaded bundle is referenced, any other text copied.
  Error(std::uint32_t code, const char16_t* message, LineTag tag, const char* file,
        const char* function, std::uint32_t line) noexcept;
  // Makes `node` (or nothing, when null) the head, taking one reference on it.
  explicit Error(ErrorNode* node) noexcept;

  Error(const Error& other) noexcept;
  Error(Error&& other) noexcept : head_(other.head_) { other.head_ = nullptr; }
  Error& operator=(const Error& other) noexcept;
  Error& operator=(Error&& other) noexcept;
  ~Error();

  // Exists only so that the class has a type identity, which the host's libraries define.
  virtual void DummyVirtualMethod();

  std::uint32_t GetCode() const noexcept { return head_ ? HeadCode() : 0; }
  bool IsSuccess() const noexcept { return head_ == nullptr; }
  const ErrorNode* GetHead() const noexcept { return head_; }

  // The first cause as an error of its own (sharing the chain), or an empty error.
  Error GetSubError() const noexcept;
  // Whether this error or any of its causes has `code`; never for code 0.
  bool Contains(std::uint32_t code) const noexcept;

  // The head node's message and fields; an empty error answers empty texts, 0 and null.
  String GetMessage() const;
  std::int64_t GetNumberField(const char* name) const noexcept;
  const char* GetTextField(const char* name) const noexcept;
  const char16_t* GetWideTextField(const char* name) const noexcept;
  const char* GetFieldNames() const noexcept;

  // Makes `other`'s chain the cause chain of this error; an empty `other` removes the
  // causes. When this error is empty it becomes `other`.
  void AddSubError(const Error& other) noexcept;

  friend bool operator==(const Error& a, const Error& b) noexcept {
    return a.GetCode() == b.GetCode();
  }

 private:
  friend void AddPosixErrorAt(Error& error, int errnoValue, LineTag tag, const char* file,
                              const char* function, std::uint32_t line) noexcept;

  std::uint32_t HeadCode() const noexcept;
  // Attaches a chain on which one reference was already taken.
  void AttachCauseChain(ErrorNode* chain) noexcept;

  ErrorNode* head_ = nullptr;
};
#pragma GCC diagnostic pop

static_assert(sizeof(Error) == 16, "the error value is a vtable pointer and a head pointer");

// The process-wide empty error.
extern const Error Success;

// Drops one reference along a chain, freeing the nodes whose count reaches zero.
void ReleaseErrorChain(ErrorNode* node) noexcept;

// The static out-of-memory node (0xFFF2) used wherever a node cannot be allocated.
ErrorNode* GetOutOfMemoryErrorNode() noexcept;

// Attaches a POSIX node (0xFFF1, field "code" = the errno) as the error's cause.
void AddPosixError(Error& error, int errnoValue) noexcept;
void AddPosixErrorAt(Error& error, int errnoValue, LineTag tag, const char* file,
                     const char* function, std::uint32_t line) noexcept;

constexpr std::uint32_t HiWord(std::uint32_t code) noexcept { return code >> 16; }
constexpr std::uint32_t LoWord(std::uint32_t code) noexcept { return code & 0xFFFF; }

inline constexpr std::uint32_t kPosixErrorCode = 0xFFF1;
inline constexpr std::uint32_t kOutOfMemoryErrorCode = 0xFFF2;

namespace Detail {

// A stable 64-bit base per source name (FNV-1a of the name) with room for the line.
consteval LineTag FileLineTagBase(const char* name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (; *name; ++name) {
    hash = (hash ^ static_cast<unsigned char>(*name)) * 0x100000001b3ULL;
  }
  return hash & ~0xFFFFFULL;
}

}  // namespace Detail
}  // namespace Common

// The source location of an error made here: line tag, source name
// (core/common/source_name.h), function and line.
#define ERROR_LOCATION COMMON_SOURCE_TAG_BASE + __LINE__, COMMON_SOURCE_NAME, __func__, __LINE__

// The same with a fixed function name and line, for errors whose location is part of
// their contract.
#define ERROR_LOCATION_AT(function, line) \
  COMMON_SOURCE_TAG_BASE + (line), COMMON_SOURCE_NAME, function, line
