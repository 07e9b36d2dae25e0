// Placeholder filling, the four sub-formats and path joining.
#define COMMON_SOURCE_NAME "vindal/common/impl/string_format"

#include "vindal/common/impl/string_format.h"

#include <clocale>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/common/assert.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"

namespace Vindal {
namespace {

constexpr char16_t kQuote = u'\xF800';
constexpr char16_t kEqualRelation = u'\x2264';

// The field that follows the delimiter at `at`, up to the next ',' or '}' outside braces
// opened within it; `at` moves to that delimiter. A '}' at `at` is an empty field. Empty
// when the text ends first.
std::optional<Common::String> ReadField(const Common::String& text, std::size_t& at) {
  if (text[at] == u'}') return Common::String();
  int depth = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (depth == 0 && (c == u',' || c == u'}')) {
      Common::String field = text.substr(at + 1, i - at - 1);
      at = i;
      return field;
    }
    if (c == u'{') ++depth;
    if (c == u'}') --depth;
  }
  return std::nullopt;
}

Common::String TrimBlanks(const Common::String& text) {
  const std::size_t begin = text.find_first_not_of(u' ');
  if (begin == Common::String::npos) return Common::String();
  return text.substr(begin, text.find_last_not_of(u' ') - begin + 1);
}

// Empty and unreadable numbers give `fallback`.
std::uint64_t ReadNumber(const Common::String& text, std::uint64_t fallback) {
  std::uint64_t value = fallback;
  if (!Common::ParseUnsigned(value, text, 10)) return fallback;
  return value;
}

Common::String DecimalPoint() {
  Common::String point;
  const std::lconv* conventions = std::localeconv();
  if (conventions != nullptr && conventions->decimal_point != nullptr) {
    Common::ConvertUtf8ToUtf16(point, conventions->decimal_point);
  }
  return point;
}

// Whether the relations of one item hold between the argument and the limit; the text of
// the first relation that does is appended to `out`.
bool MatchChoiceItem(std::uint64_t argument, const Common::String& limitText,
                     const Common::String& relation, const Common::String& text,
                     Common::String& out) {
  const std::uint64_t limit = ReadNumber(limitText, std::numeric_limits<std::uint64_t>::max());
  const int order = limit == argument ? 0 : (limit < argument ? 1 : -1);
  for (const char16_t c : relation) {
    const bool holds = ((c == u'#' || c == kEqualRelation) && order == 0) ||
                       (c == u'<' && order == 1) || (c == u'>' && order == -1);
    if (holds) {
      out += text;
      return !text.empty();
    }
  }
  return false;
}

}  // namespace

void SubformatSimple::Format(const Common::String& argument, Common::String& out,
                             const Common::String&) {
  out = argument;
}

void SubformatChoice::Format(const Common::String& argument, Common::String& out,
                             const Common::String& parameter) {
  enum class Reading { kLimit, kRelation, kText };
  const std::uint64_t value = ReadNumber(argument, std::numeric_limits<std::uint64_t>::max());
  Common::String limit;
  Common::String relation;
  Common::String text;
  Reading state = Reading::kLimit;
  bool quoting = false;
  auto endItem = [&] {
    if (MatchChoiceItem(value, limit, relation, text, out)) return true;
    limit.clear();
    relation.clear();
    text.clear();
    state = Reading::kLimit;
    return false;
  };
  for (const char16_t c : parameter) {
    if (c == kQuote) {
      quoting = !quoting;
      if (state == Reading::kRelation) state = Reading::kText;
      continue;
    }
    if (quoting) {
      (state == Reading::kLimit ? limit : state == Reading::kRelation ? relation : text) += c;
      continue;
    }
    switch (state) {
      case Reading::kLimit:
        if (c == u' ') break;
        if (c == u'#' || c == kEqualRelation || c == u'<' || c == u'>') {
          relation.assign(1, c);
          state = Reading::kRelation;
        } else {
          limit += c;
        }
        break;
      case Reading::kRelation:
        if (c == u'#' || c == kEqualRelation || c == u'>') {
          relation += c;
        } else if (c == u'|') {
          if (endItem()) return;
        } else {
          text.assign(1, c);
          state = Reading::kText;
        }
        break;
      case Reading::kText:
        if (c == u'|') {
          if (endItem()) return;
        } else {
          text += c;
        }
        break;
    }
  }
  endItem();
}

void SubformatBytesize::Format(const Common::String& argument, Common::String& out,
                               const Common::String& parameter) {
  static constexpr Common::MessageKey kUnits[] = {
      Common::MessageKey::StringFormatUnitBytes, Common::MessageKey::StringFormatUnitKiB,
      Common::MessageKey::StringFormatUnitMiB, Common::MessageKey::StringFormatUnitGiB,
      Common::MessageKey::StringFormatUnitTiB};
  auto value = static_cast<double>(ReadNumber(argument, 0));
  const std::uint64_t precision = ReadNumber(parameter, 0);
  std::size_t measureID = 0;
  while (value >= 1024) {
    value /= 1024;
    ++measureID;
  }
  const char16_t* unit = nullptr;
  if (COMMON_ASSERT(measureID < 5)) unit = Common::GetLocalizedText(kUnits[measureID]);

  char printed[64];
  std::snprintf(printed, sizeof printed, "%.16g", value);
  Common::String number;
  Common::ConvertUtf8ToUtf16(number, printed);
  if (precision != 0) {
    number = CutAfterDecimalPoint(number, static_cast<std::size_t>(precision));
  } else {
    // Without a precision the number keeps its whole part only.
    const Common::String point = DecimalPoint();
    if (!point.empty()) number = number.substr(0, number.find(point));
  }
  if (measureID == 0) number = number.substr(0, number.find(u'.'));
  out = number;
  out += u' ';
  if (unit != nullptr) out += unit;
}

void SubformatCurrency::Format(const Common::String& argument, Common::String& out,
                               const Common::String& parameter) {
  const std::uint64_t precision = ReadNumber(parameter, 0);
  out = precision == 0 ? argument
                       : CutAfterDecimalPoint(argument, static_cast<std::size_t>(precision));
}

StringFormat::StringFormat(const char16_t* text) : text_(text != nullptr ? text : u"") {
  RegisterSubformat(u"bytesize", std::make_unique<SubformatBytesize>());
  RegisterSubformat(u"choice", std::make_unique<SubformatChoice>());
  RegisterSubformat(u"currency", std::make_unique<SubformatCurrency>());
  RegisterSubformat(u"simple", std::make_unique<SubformatSimple>());
}

void StringFormat::RegisterSubformat(const Common::String& name,
                                     std::unique_ptr<SubformatBase> subformat) {
  subformats_[name] = std::move(subformat);
}

StringFormat& StringFormat::Arg(const Common::String& argument) {
  const auto number = static_cast<std::uint32_t>(current_++);
  std::size_t scan = 0;
  for (;;) {
    const std::size_t open = text_.find(u'{', scan);
    if (open == Common::String::npos) break;
    std::size_t at = open;
    const std::optional<Common::String> numberField = ReadField(text_, at);
    if (!numberField) break;
    std::uint64_t value = 0;
    if (!Common::ParseUnsigned(value, *numberField, 10) ||
        static_cast<std::uint32_t>(value) != number) {
      // Placeholders inside another number's name or parameter are still found.
      scan = at;
      continue;
    }
    const std::optional<Common::String> nameField = ReadField(text_, at);
    if (!nameField) break;
    const std::optional<Common::String> parameter = ReadField(text_, at);
    if (!parameter) break;

    Common::String name = TrimBlanks(*nameField);
    if (name.empty()) name = u"simple";
    Common::String inserted;
    const auto found = subformats_.find(name);
    if (found != subformats_.end()) {
      found->second->Format(argument, inserted, *parameter);
    } else {
      Common::AssertFailed("false", COMMON_SOURCE_NAME, __LINE__);
    }
    text_ = text_.substr(0, open) + inserted + text_.substr(at + 1);
    scan = open + inserted.size();
  }
  return *this;
}

Common::String CutAfterDecimalPoint(const Common::String& text, std::size_t precision) {
  const Common::String point = DecimalPoint();
  if (point.empty()) return text;
  const std::size_t at = text.find(point);
  if (at == Common::String::npos) return text;
  // A precision near the top of its range would wrap the sum around.
  const std::size_t afterPoint = text.size() - at - point.size();
  if (precision >= afterPoint) return text;
  return text.substr(0, at + point.size() + precision);
}

Common::String JoinPath(const Common::String& path, const Common::String& name) {
  if (path.empty() || name.empty() || path.back() == u'/' || path.back() == u'\\') {
    return path + name;
  }
  return path + u'\\' + name;
}

}  // namespace Vindal
