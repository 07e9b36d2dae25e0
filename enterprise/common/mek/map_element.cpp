// Lookup of the value for a key in a composite or in an array of {"first", "second"} pairs.
#include "enterprise/common/mek/map_element.h"

#include <string>
#include <string_view>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"

namespace Mek {
namespace {

struct ViewLayer {
  using Unit = const View::Unit;
  using Composite = const View::CompositeValue;
  using Array = const View::ArrayValue;
  using Visitor = View::NullVisitor;
  using VisitorInterface = View::UnitReader;
};

struct ConstructionLayer {
  using Unit = Construction::Unit;
  using Composite = Construction::CompositeValue;
  using Array = Construction::ArrayValue;
  using Visitor = Construction::NullVisitor;
  using VisitorInterface = Construction::UnitBuilder;
};

template <typename Layer>
class MapElementFinder final : public Layer::Visitor, public ItemProcessor<typename Layer::Unit> {
 public:
  using Unit = typename Layer::Unit;

  explicit MapElementFinder(const Name& key) noexcept : key_(key) {}

  Unit* Find(Unit& unit) {
    unit.Accept(static_cast<typename Layer::VisitorInterface&>(*this));
    return result_;
  }

  using Layer::Visitor::Visit;
  void Visit(typename Layer::Composite& composite) override {
    auto* property = Util::FindProperty(composite, key_);
    result_ = property ? &property->GetValue() : nullptr;
  }
  void Visit(typename Layer::Array& array) override { array.ForEach(*this); }

  // An item of the array; true at the first whose "first" is the key.
  bool Process(Unit& item) override {
    CompositeReader reader;
    item.Accept(static_cast<typename Layer::VisitorInterface&>(reader));
    if (reader.composite == nullptr) return false;
    auto* first = Util::FindProperty(*reader.composite, "first");
    if (first == nullptr || !IsKey(first->GetValue())) return false;
    auto* second = Util::FindProperty(*reader.composite, "second");
    result_ = second ? &second->GetValue() : nullptr;
    return true;
  }

 private:
  struct CompositeReader final : Layer::Visitor {
    using Layer::Visitor::Visit;
    void Visit(typename Layer::Composite& value) override { composite = &value; }
    typename Layer::Composite* composite = nullptr;
  };

  bool IsKey(const View::Unit& unit) {
    const Common::String* text = Util::GetUnitValueOr<Common::String>(unit, nullptr);
    if (text == nullptr) return *key_.GetText() == '\0';
    Common::ConvertUtf16ToUtf8(text_, text->c_str(), text->size());
    return text_ == std::string_view(key_.GetText());
  }

  const Name& key_;
  Unit* result_ = nullptr;
  std::string text_;  // reused for every item
};

}  // namespace

const View::Unit* FindMapElement(const View::Unit* unit, const Name& key) {
  if (unit == nullptr) return nullptr;
  MapElementFinder<ViewLayer> finder(key);
  return finder.Find(*unit);
}

Construction::Unit* FindMapElement(Construction::Unit* unit, const Name& key) {
  if (unit == nullptr) return nullptr;
  MapElementFinder<ConstructionLayer> finder(key);
  return finder.Find(*unit);
}

}  // namespace Mek
