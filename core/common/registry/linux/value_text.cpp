// The text form of registry values: encoding and strict decoding of the six types.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE7A1E5B39D40000ULL

#include "core/common/registry/linux/value_text.h"

#include <limits>

#include "core/common/registry/linux/base64.h"
#include "core/common/registry/linux/registry_error.h"
#include "core/common/string_utils.h"

namespace Common::Registry::Detail {
namespace {

// Indexed by the position of the type in RegValueData and by the kReg constants, so the order
// here, the variant's and the constants' must stay the same.
constexpr const char16_t* kTypeNames[] = {u"TString", u"TMultiString", u"Tdword",
                                          u"Tqword",  u"TBinaryValue", u"TTypedBinaryValue"};
// The type number of a typed binary is written with exactly this many hexadecimal digits, and the
// reader insists on the same width.
constexpr std::size_t kTypeDigits = 8;

// The data between the first and the last double quote, or the whole text without two.
StringView DataOf(const String& text) {
  const std::size_t first = text.find(u'"');
  const std::size_t last = text.rfind(u'"');
  // Quotes inside the data need no escaping, since only the outermost pair is cut off: the text
  // "a"b" gives a"b.
  if (first == String::npos || first == last) return text;
  return StringView(text).substr(first + 1, last - first - 1);
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool IsStreamSpace(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

// Leading white space, then decimal digits up to the end of the text and within `limit`.
bool DecodeNumber(StringView data, std::uint64_t limit, std::uint64_t& value) {
  std::size_t at = 0;
  while (at < data.size() && IsStreamSpace(static_cast<char16_t>(data[at] & 0xFF))) ++at;
  if (at < data.size() && data[at] == u'+') ++at;
  // Rejects empty data, data of white space only and a lone plus sign.
  if (at == data.size()) return false;
  std::uint64_t result = 0;
  for (; at < data.size(); ++at) {
    // Each unit counts by its low byte, as the narrowed copy would.
    const auto byte = static_cast<unsigned char>(data[at] & 0xFF);
    // A minus sign and trailing white space fail here too. Through the low byte, the unit 0x0131
    // counts as the digit 1.
    if (byte < '0' || byte > '9') return false;
    const unsigned digit = byte - '0';
    // Tests before multiplying, so nothing can wrap. With the limit 4294967295 and 429496729 read
    // so far, a 5 passes, as (4294967295 - 5) / 10 is 429496729, while a 6 lowers the bound to
    // 429496728 and fails.
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::vector<String> DecodeMultiString(StringView data) {
  std::vector<String> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = data.find(u'\n', start);
    items.emplace_back(
        data.substr(start, end == StringView::npos ? StringView::npos : end - start));
    // A line feed at the very end closes the last item instead of opening another: "a\n" gives one
    // item, "a\n\n" gives "a" and an empty one. Empty data gives a single empty item.
    if (end == StringView::npos || end + 1 == data.size()) return items;
    start = end + 1;
  }
}

bool DecodeTypedBinary(StringView data, RegTypedBinary& value) {
  // The first semicolon must stand right behind the eight digits, as in "00000003;" followed by
  // the Base64 text; this also guarantees that the substr calls below stay in range.
  if (data.empty() || data.find(u';') != kTypeDigits) return false;
  std::uint64_t type = 0;
  if (!ParseUnsigned(type, data.substr(0, kTypeDigits), 16) || type > 0xFFFFFFFFu) return false;
  value.type = static_cast<std::uint32_t>(type);
  return DecodeBase64(data.substr(kTypeDigits + 1), value.data);
}

// Has one overload per alternative of RegValueData. A new alternative needs an overload here, a
// name in kTypeNames and a branch in Deserialize.
class EncodeVisitor : public boost::static_visitor<String> {
 public:
  String operator()(const String& text) const { return text; }
  String operator()(const std::vector<String>& texts) const {
    String joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Line feeds go between items only, and a line feed within an item is not escaped, so it
      // reads back as a separator.
      if (i != 0) joined.push_back(u'\n');
      joined += texts[i];
    }
    return joined;
  }
  String operator()(std::uint32_t number) const { return Decimal(number); }
  String operator()(std::uint64_t number) const { return Decimal(number); }
  String operator()(const std::vector<std::uint8_t>& bytes) const { return EncodeBase64(bytes); }
  String operator()(const RegTypedBinary& value) const {
    char16_t digits[kHexBufferSize] = {};
    FormatHex32(digits, value.type, 0);
    // The length is given explicitly because flags of 0 ask for no terminator. Type 0x1F with the
    // bytes 00 01 02 becomes "0000001F;AAEC".
    return String(digits, kTypeDigits) + u";" + EncodeBase64(value.data);
  }

 private:
  static String Decimal(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    return String(digits.begin(), digits.end());
  }
};

}  // namespace

void Serialize(const RegValueData& data, String& type, String& text) {
  type = kTypeNames[data.which()];
  text = u"\"" + boost::apply_visitor(EncodeVisitor(), data) + u"\"";
}

Error Deserialize(const String& type, const String& text, RegValueData& data) {
  // A view into `text`, not a copy; each branch below builds its own data from it.
  const StringView value = DataOf(text);
  bool decoded = true;
  RegValueData result;
  if (type == kTypeNames[kRegString]) {
    result = String(value);
  } else if (type == kTypeNames[kRegMultiString]) {
    result = DecodeMultiString(value);
  } else if (type == kTypeNames[kRegDword] || type == kTypeNames[kRegQword]) {
    // The two number types share the decoder and differ in the limit and in the alternative that
    // is stored.
    const bool wide = type == kTypeNames[kRegQword];
    std::uint64_t number = 0;
    decoded = DecodeNumber(value,
                           wide ? std::numeric_limits<std::uint64_t>::max()
                                : std::numeric_limits<std::uint32_t>::max(),
                           number);
    if (wide) {
      result = number;
    } else {
      // Cannot lose bits, as the decoder kept to the 32-bit limit. The cast also selects the
      // variant's 32-bit alternative, on which the type name depends when the value is written
      // again.
      result = static_cast<std::uint32_t>(number);
    }
  } else if (type == kTypeNames[kRegBinary]) {
    std::vector<std::uint8_t> bytes;
    decoded = DecodeBase64(value, bytes);
    result = std::move(bytes);
  } else if (type == kTypeNames[kRegTypedBinary]) {
    RegTypedBinary typed;
    decoded = DecodeTypedBinary(value, typed);
    result = std::move(typed);
  } else {
    return MakeRegistryError(kRegistryUnknownValueType, ERROR_LOCATION_AT("Deserialize", __LINE__));
  }
  // After a failed decode `result` may hold a partial or zero value, so it is dropped here before
  // it can reach `data`.
  if (!decoded) {
    return MakeRegistryError(kRegistryValueUnreachable, ERROR_LOCATION_AT("Deserialize", __LINE__));
  }
  data = std::move(result);
  return Error();
}

}  // namespace Common::Registry::Detail
