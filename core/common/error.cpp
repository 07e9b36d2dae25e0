// Error value, node records, the POSIX and out-of-memory nodes and Common::Success.
#define COMMON_SOURCE_NAME "core/common/error"

#include "core/common/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/common/error_record.h"
#include "core/common/localized_text.h"
#include "core/common/module_name.h"

namespace Common {

constinit const Error Success;

namespace Detail {
namespace {

constinit std::atomic<NodeAllocateFunction> g_allocateNode{&std::malloc};

std::int64_t AddReference(ErrorNode* node, std::int64_t delta) noexcept {
  return std::atomic_ref<std::int64_t>(node->count).fetch_add(delta, std::memory_order_seq_cst);
}

constexpr std::size_t kWordsOffset = offsetof(MessageRecord, words);

template <typename Char>
std::size_t TextBytes(const Char* text) noexcept {
  return (std::char_traits<Char>::length(text) + 1) * sizeof(Char);
}

std::size_t AlignUp(std::size_t value, std::size_t alignment) noexcept {
  return (value + alignment - 1) / alignment * alignment;
}

bool IsInlined(const RecordField& field) noexcept {
  return field.type != FieldType::Number && field.text != nullptr && !IsInLoadedBundle(field.text);
}

std::size_t InlineBytes(const RecordField& field) noexcept {
  return field.type == FieldType::Wide ? TextBytes(static_cast<const char16_t*>(field.text))
                                       : TextBytes(static_cast<const char*>(field.text));
}

// Stores one field into its word, copying an inline text to `*cursor`.
void StoreField(unsigned char* record, std::size_t word, const RecordField& field,
                std::size_t* cursor) noexcept {
  std::uint64_t value = 0;
  if (field.type == FieldType::Number) {
    value = static_cast<std::uint64_t>(field.number);
  } else if (IsInlined(field)) {
    *cursor = AlignUp(*cursor, alignof(char16_t));
    const std::size_t bytes = InlineBytes(field);
    std::memcpy(record + *cursor, field.text, bytes);
    value = *cursor;
    *cursor += bytes;
  } else {
    value = reinterpret_cast<std::uintptr_t>(field.text);
  }
  std::memcpy(record + kWordsOffset + word * sizeof(std::uint64_t), &value, sizeof value);
}

void FillHead(ErrorNode* head, std::uint32_t code, const ErrorNodeOps* ops, LineTag tag,
              const char* file, const char* function, std::uint32_t line,
              std::uint32_t size) noexcept {
  head->count = 0;
  head->code = code;
  head->next = nullptr;
  head->ops = ops;
  head->lineTag = tag;
  head->file = file;
  head->function = function;
  head->line = line;
  head->size = size;
}

}  // namespace

void* AllocateNode(std::size_t size) noexcept { return g_allocateNode.load()(size); }

NodeAllocateFunction SetNodeAllocatorForTesting(NodeAllocateFunction allocate) noexcept {
  return g_allocateNode.exchange(allocate ? allocate : &std::malloc);
}

ErrorNode* MakeRecord(std::uint32_t code, const ErrorNodeOps* ops, const RecordField& message,
                      const RecordField* fields, std::size_t fieldCount, LineTag tag,
                      const char* file, const char* function, std::uint32_t line) noexcept {
  std::size_t size = kWordsOffset + (fieldCount + 1) * sizeof(std::uint64_t);
  auto reserve = [&size](const RecordField& field) {
    if (IsInlined(field)) size = AlignUp(size, alignof(char16_t)) + InlineBytes(field);
  };
  reserve(message);
  for (std::size_t i = 0; i < fieldCount; ++i) reserve(fields[i]);
  size = AlignUp(size, alignof(std::uint64_t));
  if (size > UINT32_MAX) return nullptr;

  auto* record = static_cast<unsigned char*>(AllocateNode(size));
  if (record == nullptr) return nullptr;
  auto* head = reinterpret_cast<ErrorNode*>(record);
  FillHead(head, code, ops, tag, file, function, line, static_cast<std::uint32_t>(size));
  std::size_t cursor = kWordsOffset + (fieldCount + 1) * sizeof(std::uint64_t);
  StoreField(record, 0, message, &cursor);
  for (std::size_t i = 0; i < fieldCount; ++i) StoreField(record, i + 1, fields[i], &cursor);
  std::memset(record + cursor, 0, size - cursor);
  return head;
}

std::uint64_t GetRecordWord(const ErrorNode* node, std::size_t index) noexcept {
  std::uint64_t word;
  std::memcpy(
      &word,
      reinterpret_cast<const unsigned char*>(node) + kWordsOffset + index * sizeof(std::uint64_t),
      sizeof word);
  return word;
}

const char* GetRecordNarrowText(const ErrorNode* node, std::uint64_t word) noexcept {
  if (word == 0) return nullptr;
  if (word < node->size) return reinterpret_cast<const char*>(node) + word;
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(word));
}

const char16_t* GetRecordWideText(const ErrorNode* node, std::uint64_t word) noexcept {
  return reinterpret_cast<const char16_t*>(GetRecordNarrowText(node, word));
}

void FreeRecord(ErrorNode* node) noexcept { std::free(node); }

ErrorNode* CloneRecord(const ErrorNode* node) noexcept {
  void* copy = AllocateNode(node->size);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, node, node->size);
  auto* head = static_cast<ErrorNode*>(copy);
  head->count = 1;
  head->next = nullptr;
  return head;
}

void GetWideRecordMessage(String& out, const ErrorNode* node) {
  const char16_t* text = GetRecordWideText(node, GetRecordWord(node, 0));
  out.assign(text ? text : u"");
}

const char* GetModuleField(const char* name) noexcept {
  return std::strcmp(name, "$module") == 0 ? kResourceModuleName : nullptr;
}

}  // namespace Detail

namespace {

using Detail::FieldType;
using Detail::RecordField;

std::int64_t NoNumberField(const ErrorNode*, const char*) { return 0; }
const char* ModuleTextField(const ErrorNode*, const char* name) {
  return Detail::GetModuleField(name);
}
const char16_t* NoWideTextField(const ErrorNode*, const char*) { return nullptr; }
const char* ModuleFieldNames(const ErrorNode*) { return "$module"; }

void GetNarrowMessage(String& out, const ErrorNode* node) {
  const char* text = Detail::GetRecordNarrowText(node, Detail::GetRecordWord(node, 0));
  out.clear();
  if (text == nullptr) return;
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
}

constexpr ErrorNodeOps kPlainOps = {&Detail::FreeRecord, &Detail::CloneRecord, &GetNarrowMessage,
                                    &NoNumberField,      &ModuleTextField,     &NoWideTextField,
                                    &ModuleFieldNames};
constexpr ErrorNodeOps kNarrowMessageOps = kPlainOps;
constexpr ErrorNodeOps kWideMessageOps = {
    &Detail::FreeRecord, &Detail::CloneRecord, &Detail::GetWideRecordMessage,
    &NoNumberField,      &ModuleTextField,     &NoWideTextField,
    &ModuleFieldNames};

// The POSIX node is the bare head; its errno sits where other records keep their size.
void FreePosixNode(ErrorNode* node) { std::free(node); }

ErrorNode* ClonePosixNode(const ErrorNode* node) {
  auto* copy = static_cast<ErrorNode*>(Detail::AllocateNode(sizeof(ErrorNode)));
  if (copy == nullptr) return nullptr;
  *copy = *node;
  copy->count = 1;
  copy->next = nullptr;
  return copy;
}

void GetPosixMessage(String& out, const ErrorNode* node) {
  char buffer[256];
  const char* text = strerror_r(static_cast<int>(node->size), buffer, sizeof buffer);
  wchar_t wide[512];
  out.clear();
  const int length = std::swprintf(wide, sizeof wide / sizeof wide[0], L"%s", text);
  if (length < 0) {
    // The text does not convert in the current locale: keep its bytes.
    for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
    return;
  }
  for (int i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(wide[i]));
}

std::int64_t GetPosixNumberField(const ErrorNode* node, const char* name) {
  return std::strcmp(name, "code") == 0 ? static_cast<std::int32_t>(node->size) : 0;
}

const char* PosixFieldNames(const ErrorNode*) { return "code,$module"; }

constexpr ErrorNodeOps kPosixOps = {&FreePosixNode,       &ClonePosixNode,  &GetPosixMessage,
                                    &GetPosixNumberField, &ModuleTextField, &NoWideTextField,
                                    &PosixFieldNames};

// Never freed: its count starts at 1 and no holder releases more than it took.
constinit Detail::MessageRecord g_outOfMemoryNode = {
    {1, kOutOfMemoryErrorCode, nullptr, &kPlainOps, 0, nullptr, nullptr, 0,
     sizeof(Detail::MessageRecord)},
    {0}};

ErrorNode* MakeMessageNode(std::uint32_t code, const ErrorNodeOps* ops, const RecordField& message,
                           LineTag tag, const char* file, const char* function,
                           std::uint32_t line) noexcept {
  if (code == 0) return nullptr;
  ErrorNode* node = Detail::MakeRecord(code, ops, message, nullptr, 0, tag, file, function, line);
  return node ? node : GetOutOfMemoryErrorNode();
}

}  // namespace

ErrorNode* GetOutOfMemoryErrorNode() noexcept { return &g_outOfMemoryNode.head; }

void ReleaseErrorChain(ErrorNode* node) noexcept {
  while (node != nullptr) {
    if (Detail::AddReference(node, -1) != 1) return;
    ErrorNode* next = node->next;
    node->ops->Free(node);
    node = next;
  }
}

Error::Error(std::uint32_t code, LineTag tag, const char* file, const char* function,
             std::uint32_t line) noexcept
    : Error(MakeMessageNode(code, &kPlainOps, {FieldType::Narrow, nullptr, 0}, tag, file, function,
                            line)) {}

Error::Error(std::uint32_t code, const char* message, LineTag tag, const char* file,
             const char* function, std::uint32_t line) noexcept
    : Error(MakeMessageNode(code, &kNarrowMessageOps, {FieldType::Narrow, message, 0}, tag, file,
                            function, line)) {}

Error::Error(std::uint32_t code, const char16_t* message, LineTag tag, const char* file,
             const char* function, std::uint32_t line) noexcept
    : Error(MakeMessageNode(code, &kWideMessageOps, {FieldType::Wide, message, 0}, tag, file,
                            function, line)) {}

Error::Error(ErrorNode* node) noexcept : head_(node) {
  if (head_) Detail::AddReference(head_, 1);
}

Error::Error(const Error& other) noexcept : Error(other.head_) {}

Error& Error::operator=(const Error& other) noexcept {
  ErrorNode* old = head_;
  head_ = other.head_;
  if (head_) Detail::AddReference(head_, 1);
  ReleaseErrorChain(old);
  return *this;
}

Error& Error::operator=(Error&& other) noexcept {
  if (this != &other) {
    ReleaseErrorChain(head_);
    head_ = other.head_;
    other.head_ = nullptr;
  }
  return *this;
}

Error::~Error() { ReleaseErrorChain(head_); }

std::uint32_t Error::HeadCode() const noexcept { return head_->code; }

Error Error::GetSubError() const noexcept { return Error(head_ ? head_->next : nullptr); }

bool Error::Contains(std::uint32_t code) const noexcept {
  // A cause's own causes follow it in the one chain, so the chain holds every sub-error.
  for (const ErrorNode* node = head_; node != nullptr; node = node->next) {
    if (node->code == code) return true;
  }
  return false;
}

String Error::GetMessage() const {
  String text;
  if (head_) head_->ops->GetMessage(text, head_);
  return text;
}

std::int64_t Error::GetNumberField(const char* name) const noexcept {
  return head_ ? head_->ops->GetNumberField(head_, name) : 0;
}

const char* Error::GetTextField(const char* name) const noexcept {
  return head_ ? head_->ops->GetTextField(head_, name) : nullptr;
}

const char16_t* Error::GetWideTextField(const char* name) const noexcept {
  return head_ ? head_->ops->GetWideTextField(head_, name) : nullptr;
}

const char* Error::GetFieldNames() const noexcept {
  return head_ ? head_->ops->GetFieldNames(head_) : "";
}

void Error::AttachCauseChain(ErrorNode* chain) noexcept {
  if (head_ == nullptr) {
    head_ = chain;
    return;
  }
  if (std::atomic_ref<std::int64_t>(head_->count).load() == 1) {
    ReleaseErrorChain(head_->next);
    head_->next = chain;
    return;
  }
  ErrorNode* clone = head_->ops->Clone(head_);
  if (clone == nullptr) {
    ReleaseErrorChain(chain);
    return;
  }
  clone->next = chain;
  ReleaseErrorChain(head_);
  head_ = clone;
}

void Error::AddSubError(const Error& other) noexcept {
  ErrorNode* chain = other.head_;
  if (chain) Detail::AddReference(chain, 1);
  AttachCauseChain(chain);
}

void AddPosixErrorAt(Error& error, int errnoValue, LineTag tag, const char* file,
                     const char* function, std::uint32_t line) noexcept {
  auto* node = static_cast<ErrorNode*>(Detail::AllocateNode(sizeof(ErrorNode)));
  if (node != nullptr) {
    Detail::FillHead(node, kPosixErrorCode, &kPosixOps, tag, file, function, line,
                     static_cast<std::uint32_t>(errnoValue));
    node->count = 1;
  } else {
    node = GetOutOfMemoryErrorNode();
    Detail::AddReference(node, 1);
  }
  error.AttachCauseChain(node);
}

void AddPosixError(Error& error, int errnoValue) noexcept {
  AddPosixErrorAt(error, errnoValue, ERROR_LOCATION_AT("AddPosixError", 346));
}

}  // namespace Common
