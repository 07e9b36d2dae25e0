// The innermost unit reached by following the first property of each composite.
#include "enterprise/common/mek/leaf_unit.h"

#include "enterprise/common/mek/null_visitor.h"

namespace Mek {
namespace {

class FirstPropertyValue final : public Construction::NullVisitor,
                                 public ItemProcessor<Construction::Property> {
 public:
  using NullVisitor::Visit;
  void Visit(Construction::CompositeValue& composite) override { composite.ForEach(*this); }
  bool Process(Construction::Property& property) override {
    value_ = &property.GetValue();
    return true;
  }
  Construction::Unit* Get() const noexcept { return value_; }

 private:
  Construction::Unit* value_ = nullptr;
};

}  // namespace

Construction::Unit& FindLeafUnit(Construction::Unit& unit) {
  Construction::Unit* current = &unit;
  for (;;) {
    FirstPropertyValue first;
    current->Accept(static_cast<Construction::UnitBuilder&>(first));
    if (first.Get() == nullptr) return *current;
    current = first.Get();
  }
}

}  // namespace Mek
