// The walk of a unit tree one depth at a time, for searches that end in the first layers.
#include "enterprise/common/mek/layered_walk.h"

#include <cstdint>

#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek {
namespace {

class UnitShuttle final : public ItemProcessor<const View::Unit>,
                          public ItemProcessor<const View::Property> {
 public:
  explicit UnitShuttle(ItemProcessor<const View::Unit>& receiver) noexcept : receiver_(receiver) {}

  // One pass over the layer at `targetDepth`; true when the receiver stopped the walk.
  bool Pass(const View::Unit& root, std::uint32_t targetDepth) {
    targetDepth_ = targetDepth;
    deeperLayer_ = false;
    return Visit(root);
  }
  bool SawDeeperLayer() const noexcept { return deeperLayer_; }

  // An array item: a true ends this array only.
  bool Process(const View::Unit& item) override { return Visit(item); }
  // A property's value: a true ends the walk.
  bool Process(const View::Property& property) override {
    stop_ = Visit(property.GetValue());
    return stop_;
  }

 private:
  bool Visit(const View::Unit& unit) {
    if (currentDepth_ < targetDepth_) {
      ++currentDepth_;
      ValueShuttle shuttle(*this);
      unit.Accept(shuttle);
      --currentDepth_;
      return stop_;
    }
    const bool answer = receiver_.Process(unit);
    if (!deeperLayer_) {
      const ValueKind kind = Util::GetValueTypeIndex(unit);
      deeperLayer_ = kind == kArray || kind == kComposite;
    }
    return answer;
  }

  // Goes one level down into the members of an array or a composite.
  class ValueShuttle final : public View::NullVisitor {
   public:
    explicit ValueShuttle(UnitShuttle& shuttle) noexcept : shuttle_(shuttle) {}
    using NullVisitor::Visit;
    void Visit(const View::ArrayValue& array) override {
      array.ForEach(static_cast<ItemProcessor<const View::Unit>&>(shuttle_));
    }
    void Visit(const View::CompositeValue& composite) override {
      composite.ForEach(static_cast<ItemProcessor<const View::Property>&>(shuttle_));
    }

   private:
    UnitShuttle& shuttle_;
  };

  ItemProcessor<const View::Unit>& receiver_;
  std::uint32_t targetDepth_ = 0;
  std::uint32_t currentDepth_ = 0;
  bool deeperLayer_ = false;
  bool stop_ = false;
};

}  // namespace

void WalkUnitByLayers(const View::Unit& root, ItemProcessor<const View::Unit>& receiver) {
  UnitShuttle shuttle(receiver);
  for (std::uint32_t depth = 0;; ++depth) {
    if (shuttle.Pass(root, depth) || !shuttle.SawDeeperLayer()) return;
  }
}

}  // namespace Mek
