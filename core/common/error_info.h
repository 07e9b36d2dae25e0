// Error types with named fields: one node kind, with its own operation table, per type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/common/error.h"
#include "core/common/error_record.h"

namespace Common {
namespace Detail {

template <std::size_t N>
struct FieldName {
  char text[N];
  constexpr FieldName(const char (&name)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

template <typename... Fields>
constexpr auto JoinFieldNames() {
  constexpr char kModule[] = "$module";
  std::array<char, (std::size_t{0} + ... + Fields::kNameSize) + sizeof(kModule)> out{};
  std::size_t at = 0;
  auto append = [&](const char* name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out[at++] = name[i];
  };
  ((append(Fields::kName, Fields::kNameSize - 1), append(",", 1)), ...);
  append(kModule, sizeof(kModule));
  return out;
}

}  // namespace Detail

namespace Detail {

template <FieldName Name, FieldType Type, typename FieldValue>
struct Field {
  using Value = FieldValue;
  static constexpr FieldType kType = Type;
  static constexpr const char* kName = Name.text;
  static constexpr std::size_t kNameSize = sizeof(Name.text);
  static RecordField ToRecordField(Value value) {
    if constexpr (Type == FieldType::Number) {
      return {kType, nullptr, value};
    } else {
      return {kType, value, 0};
    }
  }
};

}  // namespace Detail

// A narrow (UTF-8) text field.
template <Detail::FieldName Name>
struct TextField : Detail::Field<Name, Detail::FieldType::Narrow, const char*> {};

// A UTF-16 text field.
template <Detail::FieldName Name>
struct WideTextField : Detail::Field<Name, Detail::FieldType::Wide, const char16_t*> {};

// A 64-bit number field.
template <Detail::FieldName Name>
struct NumberField : Detail::Field<Name, Detail::FieldType::Number, std::int64_t> {};

// An error type with the given fields, in declaration order; its field names read like
// "path1,path2,$module". Usage:
//   using PathErrorInfo = ErrorInfo<WideTextField<"path">>;
//   throw PathErrorInfo::Make(code, GetLocalizedText(key), path, ERROR_LOCATION);
template <typename... Fields>
class ErrorInfo {
  static_assert(sizeof...(Fields) > 0, "an error type declares at least one field");

 public:
  // Code 0 gives the empty error; exhausted memory gives the out-of-memory error.
  static Error Make(std::uint32_t code, const char16_t* message, typename Fields::Value... values,
                    LineTag tag, const char* file, const char* function,
                    std::uint32_t line) noexcept {
    if (code == 0) return Error();
    const Detail::RecordField fields[] = {Fields::ToRecordField(values)...};
    const Detail::RecordField text{Detail::FieldType::Wide, message, 0};
    ErrorNode* node =
        Detail::MakeRecord(code, &kOps, text, fields, sizeof...(Fields), tag, file, function, line);
    return Error(node ? node : GetOutOfMemoryErrorNode());
  }

  static constexpr const char* FieldNames() { return kFieldNames.data(); }

  // The node kind of this type.
  static const ErrorNodeOps kOps;

 private:
  static constexpr auto kFieldNames = Detail::JoinFieldNames<Fields...>();
  static constexpr const char* kNames[] = {Fields::kName...};
  static constexpr Detail::FieldType kTypes[] = {Fields::kType...};

  // Word index (1-based after the message word) of the field, or 0.
  static std::size_t FindField(Detail::FieldType type, const char* name) noexcept {
    for (std::size_t i = 0; i < sizeof...(Fields); ++i) {
      if (kTypes[i] == type && std::strcmp(kNames[i], name) == 0) return i + 1;
    }
    return 0;
  }
  static std::int64_t GetNumberFieldOf(const ErrorNode* node, const char* name) {
    const std::size_t word = FindField(Detail::FieldType::Number, name);
    return word ? static_cast<std::int64_t>(Detail::GetRecordWord(node, word)) : 0;
  }
  static const char* GetTextFieldOf(const ErrorNode* node, const char* name) {
    const std::size_t word = FindField(Detail::FieldType::Narrow, name);
    return word ? Detail::GetRecordNarrowText(node, Detail::GetRecordWord(node, word))
                : Detail::GetModuleField(name);
  }
  static const char16_t* GetWideTextFieldOf(const ErrorNode* node, const char* name) {
    const std::size_t word = FindField(Detail::FieldType::Wide, name);
    return word ? Detail::GetRecordWideText(node, Detail::GetRecordWord(node, word)) : nullptr;
  }
  static const char* GetFieldNamesOf(const ErrorNode*) { return kFieldNames.data(); }
};

template <typename... Fields>
const ErrorNodeOps ErrorInfo<Fields...>::kOps = {
    &Detail::FreeRecord,
    &Detail::CloneRecord,
    &Detail::GetWideRecordMessage,
    &ErrorInfo<Fields...>::GetNumberFieldOf,
    &ErrorInfo<Fields...>::GetTextFieldOf,
    &ErrorInfo<Fields...>::GetWideTextFieldOf,
    &ErrorInfo<Fields...>::GetFieldNamesOf,
};

}  // namespace Common
