// Text dump of a unit with its traits and everything below it, one line per value.
#include "enterprise/common/mek/unit_printer.h"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <system_error>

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

std::string ToUtf8(const Common::String& text) {
  std::string utf8;
  Common::ConvertUtf16ToUtf8(utf8, text.c_str(), text.size());
  return utf8;
}

// Names are UTF-8 and printed as their UTF-16 form converts back, so that malformed
// bytes show as U+FFFD; ASCII names, nearly all of them, are their own form.
std::string PrintedName(const Name& name) {
  std::string_view text = name.GetText();
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(text);
  Common::String wide;
  Common::ConvertUtf8ToUtf16(wide, text.data(), text.size());
  return ToUtf8(wide);
}

template <typename Integer>
void WriteInteger(std::ostream& out, Integer value, int base = 10) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, base);
  out.write(digits, end.ptr - digits);
}

// As "%.16g" in the C locale, whatever locale the host set.
void WriteDouble(std::ostream& out, double value) {
  char digits[32];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
  out.write(digits, end.ptr - digits);
}

void EndLine(std::ostream& out, bool lineBreak) {
  if (!lineBreak) return;
  out.put('\n');
  out.flush();
}

// Writes one line per node; the causes use an empty prefix and go two blanks deeper each.
void PrintErrorChain(std::string_view name, std::string_view indent, std::string_view prefix,
                     const Common::ErrorNode* node, std::ostream& out, bool lineBreak) {
  std::string deeper(indent);
  for (;;) {
    out << deeper << prefix << name << " Code = ";
    WriteInteger(out, node ? node->code : 0u);
    out << " LineTag = ";
    WriteInteger(out, node ? node->lineTag : Common::LineTag{0}, 16);
    if (node) {
      Common::String message;
      node->ops->GetMessage(message, node);
      if (!message.empty()) out << " Message = " << ToUtf8(message);
    }
    EndLine(out, lineBreak);
    if (node == nullptr || node->next == nullptr || node->next->code == 0) return;
    node = node->next;
    name = "(SubError)";
    prefix = {};
    deeper.append(kIndentStep);
  }
}

void PrintTraitsAt(const View::Traits& traits, std::string_view indent, std::ostream& out,
                   bool lineBreak);

// Prints the unit's line and everything below it; true when the unit is an array or a
// composite, whose members make the line longer than the unit's own text.
bool PrintNamedValue(const View::Unit& unit, std::string_view name, std::string_view indent,
                     std::string_view prefix, bool lineBreak, std::ostream& out);

class TraitsPrinter final : public ItemProcessor<const View::Trait> {
 public:
  TraitsPrinter(std::string_view indent, std::ostream& out, bool lineBreak) noexcept
      : indent_(indent), out_(out), lineBreak_(lineBreak) {}

  // A trait's value and everything below it stay on the trait's one line.
  bool Process(const View::Trait& trait) override {
    if (PrintNamedValue(trait.GetValue(), PrintedName(trait.GetName()), indent_, "[", false,
                        out_)) {
      out_ << indent_;
    }
    out_.put(']');
    EndLine(out_, lineBreak_);
    return false;
  }

 private:
  std::string_view indent_;
  std::ostream& out_;
  bool lineBreak_;
};

class CompositePrinter final : public ItemProcessor<const View::Property> {
 public:
  CompositePrinter(std::string_view indent, std::ostream& out, bool lineBreak) noexcept
      : indent_(indent), out_(out), lineBreak_(lineBreak) {}

  bool Process(const View::Property& property) override {
    PrintNamedValue(property.GetValue(), PrintedName(property.GetName()), indent_, {}, lineBreak_,
                    out_);
    return false;
  }

 private:
  std::string_view indent_;
  std::ostream& out_;
  bool lineBreak_;
};

class ArrayPrinter final : public ItemProcessor<const View::Unit> {
 public:
  ArrayPrinter(std::string_view indent, std::ostream& out, bool lineBreak) noexcept
      : indent_(indent), out_(out), lineBreak_(lineBreak) {}

  bool Process(const View::Unit& item) override {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, count_++);
    PrintNamedValue(item, std::string_view(digits, end.ptr - digits), indent_, {}, lineBreak_,
                    out_);
    return false;
  }

 private:
  std::string_view indent_;
  std::uint64_t count_ = 0;
  std::ostream& out_;
  bool lineBreak_;
};

// The operation of the reader: one overload per kind writes the line and what follows it.
class ValuePrinter {
 public:
  ValuePrinter(const View::Traits& traits, std::string_view name, std::string_view prefix,
               std::string_view indent, bool lineBreak, std::ostream& out) noexcept
      : traits_(traits),
        name_(name),
        prefix_(prefix),
        indent_(indent),
        lineBreak_(lineBreak),
        out_(out) {}

  void operator()(const View::NilValue&) { ScalarLine(" (NIL)"); }
  void operator()(const View::ScalarValue<bool>& value) {
    BeginScalar('b');
    out_.put(value.Get() ? '1' : '0');
    EndScalar();
  }
  void operator()(const View::ScalarValue<std::uint8_t>& value) { Integer('h', value.Get()); }
  void operator()(const View::ScalarValue<std::int8_t>& value) { Integer('a', value.Get()); }
  void operator()(const View::ScalarValue<std::uint16_t>& value) { Integer('t', value.Get()); }
  void operator()(const View::ScalarValue<std::int16_t>& value) { Integer('s', value.Get()); }
  void operator()(const View::ScalarValue<std::uint32_t>& value) { Integer('j', value.Get()); }
  void operator()(const View::ScalarValue<std::int32_t>& value) { Integer('i', value.Get()); }
  void operator()(const View::ScalarValue<std::uint64_t>& value) { Integer('y', value.Get()); }
  void operator()(const View::ScalarValue<std::int64_t>& value) { Integer('x', value.Get()); }
  void operator()(const View::ScalarValue<double>& value) {
    BeginScalar('d');
    WriteDouble(out_, value.Get());
    EndScalar();
  }
  void operator()(const View::ComplexValue<Blob>& value) {
    BeginLine();
    out_ << " (Blob) Size = ";
    WriteInteger(out_, value.Get().size());
    EndScalar();
  }
  void operator()(const View::ComplexValue<Common::Guid>& value) {
    BeginLine();
    out_ << " (Common::Guid) = " << Common::GuidToString(value.Get());
    EndScalar();
  }
  void operator()(const View::ComplexValue<Common::String>& value) {
    BeginLine();
    out_ << " (Common::String) = " << ToUtf8(value.Get());
    EndScalar();
  }
  void operator()(const View::ComplexValue<Common::Error>& value) {
    std::string name(name_);
    name.append(" (Common::Error)");
    PrintErrorChain(name, indent_, prefix_, value.Get().GetHead(), out_, lineBreak_);
    PrintTraitsAt(traits_, Deeper(indent_), out_, lineBreak_);
  }
  void operator()(const View::ArrayValue& value) {
    const std::string deeper = ContainerLine(" (Array)");
    ArrayPrinter printer(deeper, out_, lineBreak_);
    value.ForEach(printer);
    container_ = true;
  }
  void operator()(const View::CompositeValue& value) {
    const std::string deeper = ContainerLine(" (Composite)");
    CompositePrinter printer(deeper, out_, lineBreak_);
    value.ForEach(printer);
    container_ = true;
  }

  bool WasContainer() const noexcept { return container_; }

 private:
  void BeginLine() { out_ << indent_ << prefix_ << name_; }
  void BeginScalar(char typeCode) {
    BeginLine();
    out_ << " (" << typeCode << ") = ";
  }
  void EndScalar() {
    EndLine(out_, lineBreak_);
    PrintTraitsAt(traits_, Deeper(indent_), out_, lineBreak_);
  }
  template <typename T>
  void Integer(char typeCode, T value) {
    BeginScalar(typeCode);
    WriteInteger(out_, value);
    EndScalar();
  }
  void ScalarLine(std::string_view kindText) {
    BeginLine();
    out_ << kindText;
    EndScalar();
  }
  // The line and the traits; answers the indent of the members.
  std::string ContainerLine(std::string_view kindText) {
    std::string deeper = Deeper(indent_);
    BeginLine();
    out_ << kindText;
    EndLine(out_, lineBreak_);
    PrintTraitsAt(traits_, deeper, out_, lineBreak_);
    return deeper;
  }

  const View::Traits& traits_;
  std::string_view name_;
  std::string_view prefix_;
  std::string_view indent_;
  bool lineBreak_;
  std::ostream& out_;
  bool container_ = false;
};

void PrintTraitsAt(const View::Traits& traits, std::string_view indent, std::ostream& out,
                   bool lineBreak) {
  TraitsPrinter printer(indent, out, lineBreak);
  traits.ForEach(printer);
}

bool PrintNamedValue(const View::Unit& unit, std::string_view name, std::string_view indent,
                     std::string_view prefix, bool lineBreak, std::ostream& out) {
  ValuePrinter printer(unit.GetTraits(), name, prefix, indent, lineBreak, out);
  View::Detail::UnitVisitorAdaptor adaptor(printer);
  unit.Accept(adaptor);
  return printer.WasContainer();
}

}  // namespace

Common::String PrintUnit(const View::Unit& unit) {
  std::ostringstream out;
  PrintUnitToStream(unit, " ", out, true);
  const std::string text = std::move(out).str();
  // Replaced bytes are no failure here: the dump is for people to read.
  Common::String dump;
  Common::ConvertUtf8ToUtf16(dump, text.c_str(), text.size());
  return dump;
}

void PrintUnitToStream(const View::Unit& unit, const std::string& indent, std::ostream& out,
                       bool lineBreak) {
  PrintNamedValue(unit, "Root", indent, {}, lineBreak, out);
}

void PrintValue(const View::Unit& unit, const Common::String& name, const std::string& indent,
                const std::string& prefix, bool lineBreak, std::ostream& out) {
  PrintNamedValue(unit, ToUtf8(name), indent, prefix, lineBreak, out);
}

void PrintTraits(const View::Traits* traits, const std::string& indent, std::ostream& out,
                 bool lineBreak) {
  if (traits != nullptr) PrintTraitsAt(*traits, indent, out, lineBreak);
}

void PrintError(const std::string& name, const std::string& indent, const std::string& prefix,
                const Common::Error& error, std::ostream& out, bool lineBreak) {
  PrintErrorChain(name, indent, prefix, error.GetHead(), out, lineBreak);
}

}  // namespace Mek::Util
