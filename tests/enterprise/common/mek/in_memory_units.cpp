// Helpers of the model's tests that build and read units through any factory.
#include "tests/enterprise/common/mek/in_memory_units.h"

#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/value_kind.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Build {

// Turns units into strings and lists that tests can compare with plain equality. Text visits one
// unit; the other functions pass a collecting lambda to ForEach and keep its order. Nested values
// go through Text, so a container inside an array shows only its kind.
std::string Text(const View::Unit& unit) {
  struct Reader final : View::NullVisitor {
    using NullVisitor::Visit;
    std::string text;
    // Kept apart from the text because an empty string unit is a valid result and must not fall
    // back to the kind's name.
    bool read = false;
    void Visit(const View::ScalarValue<std::uint32_t>& value) override {
      text = std::to_string(value.Get());
      read = true;
    }
    void Visit(const View::ComplexValue<Common::String>& value) override {
      text.assign(value.Get().begin(), value.Get().end());
      read = true;
    }
  } reader;
  unit.Accept(reader);
  if (reader.read) return reader.text;
  const Common::String kind = Util::GetValueKindName(Util::GetValueTypeIndex(unit));
  return std::string(kind.begin(), kind.end());
}

std::vector<std::string> TraitTexts(const View::Unit& unit) {
  std::vector<std::string> texts;
  auto collect = [&texts](const View::Trait& trait) {
    std::string text = trait.GetName().GetText();
    // A trait "Is" with dword 9 gives "Is=9", with nil just "Is".
    if (Util::GetValueTypeIndex(trait.GetValue()) != kNil) text += "=" + Text(trait.GetValue());
    texts.push_back(std::move(text));
    // False lets the iteration go on to the next trait.
    return false;
  };
  auto processor = MakeItemProcessor<const View::Trait>(collect);
  unit.GetTraits().ForEach(processor);
  return texts;
}

std::vector<std::string> PropertyNames(const View::Unit& composite) {
  std::vector<std::string> names;
  auto collect = [&names](const View::Property& property) {
    names.emplace_back(property.GetName().GetText());
    return false;
  };
  auto processor = MakeItemProcessor<const View::Property>(collect);
  // Throws std::logic_error for a unit that is no composite, rather than giving an empty list.
  CompositeOf(composite).ForEach(processor);
  return names;
}

std::vector<std::string> ItemTexts(const View::Unit& array) {
  std::vector<std::string> texts;
  auto collect = [&texts](const View::Unit& item) {
    texts.push_back(Text(item));
    return false;
  };
  auto processor = MakeItemProcessor<const View::Unit>(collect);
  ArrayOf(array).ForEach(processor);
  return texts;
}

}  // namespace Mek::Build
