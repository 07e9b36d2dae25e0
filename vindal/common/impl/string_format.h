// Message templates with numbered placeholders and sub-formats, and the joining of paths.
#pragma once

// A template holds placeholders "{N}", "{N,name}" or "{N,name,parameter}". Arg fills every
// placeholder of the next number, 0 first, and moves on to the next number:
//
//   Vindal::StringFormat format(u"{0} of {1,bytesize,1}");
//   format.Arg(u"linux_agent").Arg(u"1536");
//   format.GetText();  // "linux_agent of 1.5 KiB"
//
// The name selects a sub-format that turns the argument into the inserted text ("simple",
// "choice", "bytesize", "currency"); a parameter may itself hold braces and placeholders,
// which a later Arg fills.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Vindal {

// Turns an argument into the text inserted for a placeholder.
class SubformatBase {
 public:
  virtual ~SubformatBase() = default;
  // `out` is empty when called.
  virtual void Format(const Common::String& argument, Common::String& out,
                      const Common::String& parameter) = 0;
};

// The argument as it is.
class SubformatSimple final : public SubformatBase {
 public:
  void Format(const Common::String& argument, Common::String& out,
              const Common::String& parameter) override;
};

// The text of the first item of "limit relation text|..." whose relation holds between the
// argument and the limit: '#' (or U+2264) equal, '<' limit below the argument, '>' limit
// above it. U+F800 quotes. Numbers that are empty or unreadable count as the largest value.
class SubformatChoice final : public SubformatBase {
 public:
  void Format(const Common::String& argument, Common::String& out,
              const Common::String& parameter) override;
};

// A byte count in the largest unit of 1024 that keeps the number at 1 or above, the number
// with at most `parameter` decimals, a blank and the unit's localized text.
class SubformatBytesize final : public SubformatBase {
 public:
  void Format(const Common::String& argument, Common::String& out,
              const Common::String& parameter) override;
};

// A number cut, not rounded, to `parameter` decimals; 0 or none keeps it whole.
class SubformatCurrency final : public SubformatBase {
 public:
  void Format(const Common::String& argument, Common::String& out,
              const Common::String& parameter) override;
};

class StringFormat : Common::NonCopyable {
 public:
  // The four sub-formats are registered; a null template is the empty one.
  explicit StringFormat(const char16_t* text);
  ~StringFormat() = default;

  // Replaces a sub-format registered under the same name.
  void RegisterSubformat(const Common::String& name, std::unique_ptr<SubformatBase> subformat);

  // Fills the placeholders of the current number; text inserted by this call is not
  // scanned again by it. A placeholder left open ends the scan with the text as it is; an
  // unknown sub-format inserts nothing and is reported as an assertion.
  StringFormat& Arg(const Common::String& argument);

  const Common::String& GetText() const noexcept { return text_; }

 private:
  Common::String text_;
  std::map<Common::String, std::unique_ptr<SubformatBase>> subformats_;
  std::int32_t current_ = 0;
};

// The text up to the first decimal point of the C library's current locale and at most
// `precision` characters after it; a text without the point stays as it is.
Common::String CutAfterDecimalPoint(const Common::String& text, std::size_t precision);

// `path` and `name` joined by '\', unless either is empty or `path` ends with '/' or '\'.
Common::String JoinPath(const Common::String& path, const Common::String& name);

}  // namespace Vindal
