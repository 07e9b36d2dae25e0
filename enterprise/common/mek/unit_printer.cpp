// Text dump of a unit with its traits and everything below it, one line per value.
#include "enterprise/common/mek/unit_printer.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/common/guid.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Util {
namespace {

constexpr std::string_view kIndentStep = "  ";

std::string Deeper(std::string_view indent) {
  std::string deeper;
  deeper.reserve(indent.size() + kIndentStep.size());
  deeper.append(indent).append(kIndentStep);
  return deeper;
}

// The text is built in one buffer; each finished line goes to the stream, if any, and is
// flushed, so that a stream sees the lines as they are made.
class Dump {
 public:
  explicit Dump(std::ostream* out) noexcept : out_(out) {}

  Dump& operator<<(std::string_view text) {
    text_.append(text);
    return *this;
  }
  Dump& operator<<(char c) {
    text_.push_back(c);
    return *this;
  }
  template <typename Integer>
  void Number(Integer value, int base = 10) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, base);
    text_.append(digits, end.ptr);
  }
  // As "%.16g" in the C locale, whatever locale the host set.
  void Number(double value) {
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
    text_.append(digits, end.ptr);
  }
  void Utf8Of(const Common::String& text) {
    Common::ConvertUtf16ToUtf8(scratch_, text.c_str(), text.size());
    text_.append(scratch_);
  }
  // Names are UTF-8 and printed as their UTF-16 form converts back, so that malformed
  // bytes show as U+FFFD; ASCII names, nearly all of them, are their own form.
  void NameOf(const Name& name) {
    const std::string_view text = name.GetText();
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      text_.append(text);
      return;
    }
    Common::String wide;
    Common::ConvertUtf8ToUtf16(wide, text.data(), text.size());
    Utf8Of(wide);
  }

  void EndLine(bool lineBreak) {
    if (!lineBreak) return;
    text_.push_back('\n');
    if (out_ != nullptr) Flush();
  }
  // Hands what is left of the text to the stream.
  void Flush() {
    if (out_ == nullptr) return;
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    out_->flush();
    text_.clear();
  }
  std::string& Text() noexcept { return text_; }

 private:
  std::ostream* out_;
  std::string text_;
  std::string scratch_;  // reused for every conversion
};

// Writes one line per node; the causes use an empty prefix and go two blanks deeper each.
void PrintErrorChain(std::string_view name, std::string_view indent, std::string_view prefix,
                     const Common::ErrorNode* node, Dump& dump, bool lineBreak) {
  std::string deeper(indent);
  for (;;) {
    dump << deeper << prefix << name << " Code = ";
    dump.Number(node ? node->code : 0u);
    dump << " LineTag = ";
    dump.Number(node ? node->lineTag : Common::LineTag{0}, 16);
    if (node) {
      Common::String message;
      node->ops->GetMessage(message, node);
      if (!message.empty()) {
        dump << " Message = ";
        dump.Utf8Of(message);
      }
    }
    dump.EndLine(lineBreak);
    if (node == nullptr || node->next == nullptr || node->next->code == 0) return;
    node = node->next;
    name = "(SubError)";
    prefix = {};
    deeper.append(kIndentStep);
  }
}

// Prints the unit's line and everything below it; true when the unit is an array or a
// composite, whose members make the line longer than the unit's own text.
template <typename WriteName>
bool PrintNamedValue(const View::Unit& unit, const WriteName& writeName, std::string_view indent,
                     std::string_view prefix, bool lineBreak, Dump& dump);

// The name of a line: a text as it is, or a model name.
struct TextName {
  std::string_view text;
  void operator()(Dump& dump) const { dump << text; }
};
struct ModelName {
  const Name& name;
  void operator()(Dump& dump) const { dump.NameOf(name); }
};

template <typename WriteName>
std::string NameText(const WriteName& writeName) {
  Dump dump(nullptr);
  writeName(dump);
  return std::move(dump.Text());
}

class TraitsPrinter final : public ItemProcessor<const View::Trait> {
 public:
  // `indent` is the traits' own or, with `deeper`, that of the value line they follow.
  TraitsPrinter(std::string_view indent, bool deeper, Dump& dump, bool lineBreak) noexcept
      : base_(indent), deeper_(deeper), dump_(dump), lineBreak_(lineBreak) {}

  // A trait's value and everything below it stay on the trait's one line.
  bool Process(const View::Trait& trait) override {
    // Most values carry no trait: the deeper indent is made only for one that does.
    if (!ready_) {
      indent_ = deeper_ ? Deeper(base_) : std::string(base_);
      ready_ = true;
    }
    if (PrintNamedValue(trait.GetValue(), ModelName{trait.GetName()}, indent_, "[", false, dump_)) {
      dump_ << indent_;
    }
    dump_ << ']';
    dump_.EndLine(lineBreak_);
    return false;
  }

 private:
  std::string_view base_;
  bool deeper_;
  bool ready_ = false;
  std::string indent_;
  Dump& dump_;
  bool lineBreak_;
};

// The traits of a value, two blanks deeper than its line.
void PrintTraitsBelow(const View::Traits& traits, std::string_view valueIndent, Dump& dump,
                      bool lineBreak) {
  TraitsPrinter printer(valueIndent, true, dump, lineBreak);
  traits.ForEach(printer);
}

class CompositePrinter final : public ItemProcessor<const View::Property> {
 public:
  CompositePrinter(std::string_view indent, Dump& dump, bool lineBreak) noexcept
      : indent_(indent), dump_(dump), lineBreak_(lineBreak) {}

  bool Process(const View::Property& property) override {
    PrintNamedValue(property.GetValue(), ModelName{property.GetName()}, indent_, {}, lineBreak_,
                    dump_);
    return false;
  }

 private:
  std::string_view indent_;
  Dump& dump_;
  bool lineBreak_;
};

class ArrayPrinter final : public ItemProcessor<const View::Unit> {
 public:
  ArrayPrinter(std::string_view indent, Dump& dump, bool lineBreak) noexcept
      : indent_(indent), dump_(dump), lineBreak_(lineBreak) {}

  bool Process(const View::Unit& item) override {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, count_++);
    PrintNamedValue(item, TextName{std::string_view(digits, end.ptr - digits)}, indent_, {},
                    lineBreak_, dump_);
    return false;
  }

 private:
  std::string_view indent_;
  std::uint64_t count_ = 0;
  Dump& dump_;
  bool lineBreak_;
};

// The operation of the reader: one overload per kind writes the line and what follows it.
template <typename WriteName>
class ValuePrinter {
 public:
  ValuePrinter(const View::Traits& traits, const WriteName& writeName, std::string_view prefix,
               std::string_view indent, bool lineBreak, Dump& dump) noexcept
      : traits_(traits),
        writeName_(writeName),
        prefix_(prefix),
        indent_(indent),
        lineBreak_(lineBreak),
        dump_(dump) {}

  void operator()(const View::NilValue&) {
    BeginLine();
    dump_ << " (NIL)";
    EndValue();
  }
  void operator()(const View::ScalarValue<bool>& value) {
    BeginScalar('b');
    dump_ << (value.Get() ? '1' : '0');
    EndValue();
  }
  void operator()(const View::ScalarValue<std::uint8_t>& value) { Scalar('h', value.Get()); }
  void operator()(const View::ScalarValue<std::int8_t>& value) { Scalar('a', value.Get()); }
  void operator()(const View::ScalarValue<std::uint16_t>& value) { Scalar('t', value.Get()); }
  void operator()(const View::ScalarValue<std::int16_t>& value) { Scalar('s', value.Get()); }
  void operator()(const View::ScalarValue<std::uint32_t>& value) { Scalar('j', value.Get()); }
  void operator()(const View::ScalarValue<std::int32_t>& value) { Scalar('i', value.Get()); }
  void operator()(const View::ScalarValue<std::uint64_t>& value) { Scalar('y', value.Get()); }
  void operator()(const View::ScalarValue<std::int64_t>& value) { Scalar('x', value.Get()); }
  void operator()(const View::ScalarValue<double>& value) { Scalar('d', value.Get()); }
  void operator()(const View::ComplexValue<Blob>& value) {
    BeginLine();
    dump_ << " (Blob) Size = ";
    dump_.Number(value.Get().size());
    EndValue();
  }
  void operator()(const View::ComplexValue<Common::Guid>& value) {
    BeginLine();
    dump_ << " (Common::Guid) = " << Common::GuidToString(value.Get());
    EndValue();
  }
  void operator()(const View::ComplexValue<Common::String>& value) {
    BeginLine();
    dump_ << " (Common::String) = ";
    dump_.Utf8Of(value.Get());
    EndValue();
  }
  void operator()(const View::ComplexValue<Common::Error>& value) {
    // The error line takes the name as a text of its own, the kind's text included.
    const std::string name = NameText(writeName_) + " (Common::Error)";
    PrintErrorChain(name, indent_, prefix_, value.Get().GetHead(), dump_, lineBreak_);
    PrintTraitsBelow(traits_, indent_, dump_, lineBreak_);
  }
  void operator()(const View::ArrayValue& value) {
    const std::string deeper = ContainerLine(" (Array)");
    ArrayPrinter printer(deeper, dump_, lineBreak_);
    value.ForEach(printer);
    container_ = true;
  }
  void operator()(const View::CompositeValue& value) {
    const std::string deeper = ContainerLine(" (Composite)");
    CompositePrinter printer(deeper, dump_, lineBreak_);
    value.ForEach(printer);
    container_ = true;
  }

  bool WasContainer() const noexcept { return container_; }

 private:
  void BeginLine() {
    dump_ << indent_ << prefix_;
    writeName_(dump_);
  }
  void BeginScalar(char typeCode) {
    BeginLine();
    dump_ << " (" << typeCode << ") = ";
  }
  void EndValue() {
    dump_.EndLine(lineBreak_);
    PrintTraitsBelow(traits_, indent_, dump_, lineBreak_);
  }
  template <typename T>
  void Scalar(char typeCode, T value) {
    BeginScalar(typeCode);
    dump_.Number(value);
    EndValue();
  }
  // The line and the traits; answers the indent of the members.
  std::string ContainerLine(std::string_view kindText) {
    BeginLine();
    dump_ << kindText;
    EndValue();
    return Deeper(indent_);
  }

  const View::Traits& traits_;
  const WriteName& writeName_;
  std::string_view prefix_;
  std::string_view indent_;
  bool lineBreak_;
  Dump& dump_;
  bool container_ = false;
};

template <typename WriteName>
bool PrintNamedValue(const View::Unit& unit, const WriteName& writeName, std::string_view indent,
                     std::string_view prefix, bool lineBreak, Dump& dump) {
  ValuePrinter<WriteName> printer(unit.GetTraits(), writeName, prefix, indent, lineBreak, dump);
  View::Detail::UnitVisitorAdaptor adaptor(printer);
  unit.Accept(adaptor);
  return printer.WasContainer();
}

}  // namespace

Common::String PrintUnit(const View::Unit& unit) {
  // The same as PrintUnitToStream with the indent " " and line breaks, without a stream.
  Dump dump(nullptr);
  PrintNamedValue(unit, TextName{"Root"}, " ", {}, true, dump);
  // ASCII, most of a dump, widens unit by unit; no sequence can begin inside it, so the
  // converter takes over at the first other byte. Replaced bytes are no failure here: the
  // dump is for people to read.
  const std::string& utf8 = dump.Text();
  std::size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  Common::String text(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(ascii));
  if (ascii < utf8.size()) {
    Common::String rest;
    Common::ConvertUtf8ToUtf16(rest, utf8.c_str() + ascii, utf8.size() - ascii);
    text.append(rest);
  }
  return text;
}

void PrintUnitToStream(const View::Unit& unit, const std::string& indent, std::ostream& out,
                       bool lineBreak) {
  Dump dump(&out);
  PrintNamedValue(unit, TextName{"Root"}, indent, {}, lineBreak, dump);
  dump.Flush();
}

void PrintValue(const View::Unit& unit, const Common::String& name, const std::string& indent,
                const std::string& prefix, bool lineBreak, std::ostream& out) {
  std::string utf8;
  Common::ConvertUtf16ToUtf8(utf8, name.c_str(), name.size());
  Dump dump(&out);
  PrintNamedValue(unit, TextName{utf8}, indent, prefix, lineBreak, dump);
  dump.Flush();
}

void PrintTraits(const View::Traits* traits, const std::string& indent, std::ostream& out,
                 bool lineBreak) {
  if (traits == nullptr) return;
  Dump dump(&out);
  TraitsPrinter printer(indent, false, dump, lineBreak);
  traits->ForEach(printer);
  dump.Flush();
}

void PrintError(const std::string& name, const std::string& indent, const std::string& prefix,
                const Common::Error& error, std::ostream& out, bool lineBreak) {
  Dump dump(&out);
  PrintErrorChain(name, indent, prefix, error.GetHead(), dump, lineBreak);
  dump.Flush();
}

}  // namespace Mek::Util
