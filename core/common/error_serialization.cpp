// Binary form of error chains: the writer, the bounded reader and the read-back node kind.
#include "core/common/error_serialization.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/dynamic_buffer.h"
#include "core/common/error_record.h"
#include "core/common/string_utils.h"
#include "core/common/unix/mutex.h"

namespace Common {
namespace {

constexpr unsigned char kFormVersion = 0x01;
constexpr std::size_t kCodeAndTagBytes = 12;

// ----- Read-back nodes: head, message word, names offset, value offsets, inline data.

constexpr std::size_t kNamesOffsetAt = offsetof(Detail::MessageRecord, words) + 8;
constexpr std::size_t kValueOffsetsAt = kNamesOffsetAt + 4;

std::uint32_t ReadU32(const ErrorNode* node, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(node) + at, sizeof value);
  return value;
}

const char* FieldNamesOf(const ErrorNode* node) {
  return reinterpret_cast<const char*>(node) + ReadU32(node, kNamesOffsetAt);
}

thread_local std::uint64_t t_fieldNameSteps = 0;

// The message follows the value offsets, which tells how many there are.
std::size_t ValueCountOf(const ErrorNode* node) {
  return (Detail::GetRecordWord(node, 0) - kValueOffsetsAt) / sizeof(std::uint32_t);
}

// The typed value (its type byte first) of the field at `index`.
const unsigned char* ValueAt(const ErrorNode* node, std::size_t index) {
  return reinterpret_cast<const unsigned char*>(node) +
         ReadU32(node, kValueOffsetsAt + index * sizeof(std::uint32_t));
}

// The value after the type byte of field `name`, when that field has type `type`.
const unsigned char* FindValue(const ErrorNode* node, const char* name, Detail::FieldType type) {
  const std::size_t valueCount = ValueCountOf(node);
  const std::string_view wanted(name);
  std::string_view names(FieldNamesOf(node));
  for (std::size_t index = 0; index < valueCount; ++index) {
    ++t_fieldNameSteps;
    const std::size_t comma = names.find(',');
    const std::string_view entry = names.substr(0, comma);
    if (entry == wanted) {
      const unsigned char* value = ValueAt(node, index);
      return *value == static_cast<unsigned char>(type) ? value + 1 : nullptr;
    }
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return nullptr;
}

std::int64_t ReadBackNumberField(const ErrorNode* node, const char* name) {
  const unsigned char* value = FindValue(node, name, Detail::FieldType::Number);
  std::int64_t number = 0;
  if (value != nullptr) std::memcpy(&number, value, sizeof number);
  return number;
}

const char* ReadBackTextField(const ErrorNode* node, const char* name) {
  return reinterpret_cast<const char*>(FindValue(node, name, Detail::FieldType::Narrow));
}

const char16_t* ReadBackWideTextField(const ErrorNode* node, const char* name) {
  return reinterpret_cast<const char16_t*>(FindValue(node, name, Detail::FieldType::Wide));
}

constexpr ErrorNodeOps kReadBackOps = {
    &Detail::FreeRecord,  &Detail::CloneRecord, &Detail::GetWideRecordMessage,
    &ReadBackNumberField, &ReadBackTextField,   &ReadBackWideTextField,
    &FieldNamesOf};

// ----- Interned file and function names, kept for the life of the process.

struct InternedNames {
  Mutex mutex;
  std::set<std::string, std::less<>> names;
};

InternedNames& GetInternedNames() {
  static InternedNames interned;
  return interned;
}

[[maybe_unused]] const bool g_internedNamesMade = (GetInternedNames(), true);

const char* Intern(std::string_view text) {
  InternedNames& interned = GetInternedNames();
  const std::lock_guard lock(interned.mutex);
  auto found = interned.names.find(text);
  if (found == interned.names.end()) found = interned.names.emplace(text).first;
  return found->c_str();
}

// ----- Writer.

void AppendText(DynamicBuffer& buffer, std::string_view text) {
  buffer.Append(text.data(), text.size());
  buffer.Append(nullptr, 1);
}

template <typename Value>
void AppendValue(DynamicBuffer& buffer, Value value) {
  buffer.Append(&value, sizeof value);
}

void AppendTypedText(DynamicBuffer& buffer, std::string_view name, char type,
                     std::string_view text) {
  AppendText(buffer, name);
  AppendValue(buffer, type);
  AppendText(buffer, text);
}

// One named field as the lookups answer it: a narrow text, else a UTF-16 text, else a number
// (0 when the node has no such field).
void AppendField(DynamicBuffer& buffer, std::string_view name, const char* text,
                 const char16_t* wide, std::int64_t number, std::string& utf8) {
  if (text != nullptr) {
    AppendTypedText(buffer, name, 'A', text);
  } else if (wide != nullptr) {
    ConvertUtf16ToUtf8(utf8, wide);
    AppendTypedText(buffer, name, 'W', utf8);
  } else {
    AppendText(buffer, name);
    AppendValue(buffer, 'N');
    AppendValue(buffer, number);
  }
}

void AppendLookedUpFields(DynamicBuffer& buffer, const ErrorNode* node, std::string& utf8) {
  std::string_view names(node->ops->GetFieldNames(node));
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string name(names.substr(0, comma));
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    if (name.empty()) continue;
    const char* text = node->ops->GetTextField(node, name.c_str());
    const char16_t* wide = text ? nullptr : node->ops->GetWideTextField(node, name.c_str());
    const std::int64_t number = text || wide ? 0 : node->ops->GetNumberField(node, name.c_str());
    AppendField(buffer, name, text, wide, number, utf8);
  }
}

// A read-back node looks each name up along its whole names text, so asking it field by
// field costs the square of its number of fields. Walking names and values in step writes
// the same bytes in one pass: a name answers with the value of its first entry among those
// that have one (a name may repeat, and a comma inside a name shifts the names against the
// values), and with the number 0 when there is none.
void AppendReadBackFields(DynamicBuffer& buffer, const ErrorNode* node, std::string& utf8) {
  const std::size_t valueCount = ValueCountOf(node);
  std::unordered_map<std::string_view, std::size_t> firstIndex;
  firstIndex.reserve(valueCount);
  std::string_view names(FieldNamesOf(node));
  for (std::size_t index = 0; !names.empty(); ++index) {
    ++t_fieldNameSteps;
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    const auto found =
        index < valueCount ? firstIndex.try_emplace(name, index).first : firstIndex.find(name);
    if (name.empty()) continue;
    const unsigned char* value = found == firstIndex.end() ? nullptr : ValueAt(node, found->second);
    const char type = value ? static_cast<char>(*value) : '\0';
    std::int64_t number = 0;
    if (type == 'N') std::memcpy(&number, value + 1, sizeof number);
    AppendField(buffer, name, type == 'A' ? reinterpret_cast<const char*>(value + 1) : nullptr,
                type == 'W' ? reinterpret_cast<const char16_t*>(value + 1) : nullptr, number, utf8);
  }
}

void AppendNode(DynamicBuffer& buffer, const ErrorNode* node) {
  AppendValue(buffer, node->code);
  AppendValue(buffer, node->lineTag);
  String message;
  node->ops->GetMessage(message, node);
  std::string utf8;
  ConvertUtf16ToUtf8(utf8, message.c_str(), message.size());
  AppendText(buffer, utf8);

  if (node->ops == &kReadBackOps) {
    AppendReadBackFields(buffer, node, utf8);
  } else {
    AppendLookedUpFields(buffer, node, utf8);
  }
  if (node->file != nullptr) AppendTypedText(buffer, "$file", 'A', node->file);
  if (node->function != nullptr) AppendTypedText(buffer, "$func", 'A', node->function);
  if (node->line != 0) {
    AppendText(buffer, "$line");
    AppendValue(buffer, 'N');
    AppendValue(buffer, static_cast<std::uint64_t>(node->line));
  }
  buffer.Append(nullptr, 1);
}

// ----- Reader.

class FormReader {
 public:
  FormReader(const unsigned char* bytes, std::size_t length) : bytes_(bytes), length_(length) {}

  std::size_t Remaining(std::size_t at) const { return at < length_ ? length_ - at : 0; }

  std::uint32_t CodeAt(std::size_t at) const {
    std::uint32_t code;
    std::memcpy(&code, bytes_ + at, sizeof code);
    return code;
  }

  // The offset of the zero byte that ends the text at `at`, or npos when none is in range.
  std::size_t TextEnd(std::size_t at) const {
    if (at >= length_) return std::string_view::npos;
    const void* zero = std::memchr(bytes_ + at, 0, length_ - at);
    return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes_)
                : std::string_view::npos;
  }

  std::string_view Text(std::size_t at, std::size_t end) const {
    return {reinterpret_cast<const char*>(bytes_ + at), end - at};
  }

  unsigned char Byte(std::size_t at) const { return bytes_[at]; }
  const unsigned char* At(std::size_t at) const { return bytes_ + at; }

 private:
  const unsigned char* bytes_;
  std::size_t length_;
};

struct FieldSpan {
  std::string_view name;
  char type;
  std::size_t value;  // offset of the value after the type byte
  std::size_t valueEnd;
  bool location;
};

bool IsLocationField(std::string_view name, char type) {
  return ((name == "$file" || name == "$func") && type == 'A') || (name == "$line" && type == 'N');
}

// Scans the fields from `at` up to the closing zero byte. False when the form is broken.
bool ScanFields(const FormReader& form, std::size_t at, std::vector<FieldSpan>& fields,
                std::size_t* end) {
  for (;;) {
    if (form.Remaining(at) == 0) return false;
    if (form.Byte(at) == 0) break;
    const std::size_t nameEnd = form.TextEnd(at);
    if (nameEnd == std::string_view::npos || form.Remaining(nameEnd + 1) == 0) return false;
    FieldSpan field{form.Text(at, nameEnd), static_cast<char>(form.Byte(nameEnd + 1)), nameEnd + 2,
                    0, false};
    if (field.type == 'A' || field.type == 'W') {
      const std::size_t valueEnd = form.TextEnd(field.value);
      if (valueEnd == std::string_view::npos) return false;
      field.valueEnd = valueEnd;
      at = valueEnd + 1;
    } else if (field.type == 'N') {
      if (form.Remaining(field.value) <= 7) return false;
      field.valueEnd = field.value + 8;
      at = field.valueEnd;
    } else {
      return false;
    }
    field.location = IsLocationField(field.name, field.type);
    fields.push_back(field);
  }
  *end = at + 1;
  return true;
}

class RecordBuilder {
 public:
  void Append(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    record_.insert(record_.end(), bytes, bytes + length);
  }
  void AppendWide(const String& text) {
    Append(text.c_str(), (text.size() + 1) * sizeof(char16_t));
  }
  void PutU32(std::size_t at, std::size_t value) {
    const auto narrow = static_cast<std::uint32_t>(value);
    std::memcpy(record_.data() + at, &narrow, sizeof narrow);
  }
  void PutWord(std::size_t at, std::uint64_t value) {
    std::memcpy(record_.data() + at, &value, sizeof value);
  }
  std::size_t Size() const { return record_.size(); }
  void Resize(std::size_t size) { record_.resize(size, 0); }
  const unsigned char* Data() const { return record_.data(); }

 private:
  std::vector<unsigned char> record_;
};

// Reads the node at `*at` and moves past it; null when the node is not whole or not valid.
ErrorNode* ReadNode(const FormReader& form, std::size_t* at, std::int64_t count) {
  const std::size_t start = *at;
  const std::size_t messageAt = start + kCodeAndTagBytes;
  const std::size_t messageEnd = form.TextEnd(messageAt);
  if (messageEnd == std::string_view::npos) return nullptr;
  String message;
  const std::string_view messageText = form.Text(messageAt, messageEnd);
  if (!ConvertUtf8ToUtf16(message, messageText.data(), messageText.size())) return nullptr;

  std::vector<FieldSpan> fields;
  std::size_t end = 0;
  if (!ScanFields(form, messageEnd + 1, fields, &end)) return nullptr;
  std::string names;
  std::size_t valueCount = 0;
  for (const FieldSpan& field : fields) {
    if (field.location) continue;
    if (valueCount++ != 0) names += ',';
    names += field.name;
  }

  RecordBuilder record;
  const std::size_t messageOffset = kValueOffsetsAt + valueCount * sizeof(std::uint32_t);
  record.Resize(messageOffset);
  record.PutWord(offsetof(Detail::MessageRecord, words), messageOffset);
  record.AppendWide(message);
  record.PutU32(kNamesOffsetAt, record.Size());
  record.Append(names.c_str(), names.size() + 1);

  const char* file = nullptr;
  const char* function = nullptr;
  std::uint32_t line = 0;
  std::size_t valueIndex = 0;
  for (const FieldSpan& field : fields) {
    const std::string_view value = form.Text(field.value, field.valueEnd);
    if (field.location) {
      if (field.name == "$line") {
        std::uint64_t number;
        std::memcpy(&number, form.At(field.value), sizeof number);
        line = static_cast<std::uint32_t>(number);
      } else {
        (field.name == "$file" ? file : function) = Intern(value);
      }
      continue;
    }
    String wide;
    if (field.type == 'W' && !ConvertUtf8ToUtf16(wide, value.data(), value.size())) return nullptr;
    // UTF-16 values start on an even offset, right after their type byte.
    if (field.type == 'W' && record.Size() % 2 == 0) record.Append("", 1);
    record.PutU32(kValueOffsetsAt + valueIndex++ * sizeof(std::uint32_t), record.Size());
    record.Append(&field.type, 1);
    if (field.type == 'W') {
      record.AppendWide(wide);
    } else if (field.type == 'A') {
      record.Append(value.data(), value.size());
      record.Append("", 1);
    } else {
      record.Append(value.data(), 8);
    }
  }
  record.Resize((record.Size() + 7) / 8 * 8);
  if (record.Size() > UINT32_MAX) return nullptr;

  auto* node = static_cast<ErrorNode*>(Detail::AllocateNode(record.Size()));
  if (node == nullptr) return nullptr;
  std::memcpy(node, record.Data(), record.Size());
  node->count = count;
  node->code = form.CodeAt(start);
  std::memcpy(&node->lineTag, form.At(start + 4), sizeof node->lineTag);
  node->next = nullptr;
  node->ops = &kReadBackOps;
  node->file = file;
  node->function = function;
  node->line = line;
  node->size = static_cast<std::uint32_t>(record.Size());
  *at = end;
  return node;
}

}  // namespace

namespace Detail {

std::uint64_t GetFieldNameStepsForTesting() noexcept { return t_fieldNameSteps; }

}  // namespace Detail

std::unique_ptr<unsigned char[]> SerializeError(const Error& error, std::uint32_t& length) {
  DynamicBuffer buffer;
  buffer.Append(&kFormVersion, 1);
  for (const ErrorNode* node = error.GetHead(); node != nullptr; node = node->next) {
    AppendNode(buffer, node);
  }
  if (buffer.GetLength() > UINT32_MAX) throw std::bad_alloc();
  length = static_cast<std::uint32_t>(buffer.GetLength());
  return buffer.Release();
}

Error DeserializeError(const unsigned char* bytes, std::uint32_t length) {
  if (bytes == nullptr || length <= kCodeAndTagBytes || bytes[0] != kFormVersion) return Error();
  const FormReader form(bytes, length);
  if (form.CodeAt(1) == 0) return Error();
  try {
    // The result holds the first node from the start, so that a failure part-way releases
    // what was read; every later node is held by its predecessor.
    Error result;
    ErrorNode* last = nullptr;
    std::size_t at = 1;
    for (;;) {
      ErrorNode* node = ReadNode(form, &at, last == nullptr ? 0 : 1);
      if (node == nullptr) break;
      if (last == nullptr) {
        result = Error(node);
      } else {
        last->next = node;
      }
      last = node;
      if (form.Remaining(at) <= 11 || form.CodeAt(at) == 0) break;
    }
    return result;
  } catch (const std::bad_alloc&) {
    return Error(GetOutOfMemoryErrorNode());
  }
}

}  // namespace Common
