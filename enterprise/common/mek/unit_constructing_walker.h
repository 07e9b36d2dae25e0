// The receiver of a hierarchy walk that sends what it walks to a fluent builder.
#pragma once

#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/hierarchy_walk.h"

namespace Mek::Util {

// Each walk event becomes the builder operation of its name; the end of a nested unit
// becomes End, its begin nothing. The builder is borrowed and takes each returned copy.
class UnitConstructingWalker final : public UnitWalker {
 public:
  explicit UnitConstructingWalker(FluentUnitBuilder& target) noexcept : target_(&target) {}

  void BeginUnit() override {}
  void EndUnit() override;
  void Property(const Name& name) override;
  void Trait(const Name& name) override;
  void Nil() override;
#define MEK_DECLARE_EVENT(Event, Parameter, Create) void Event(Parameter value) override;
  MEK_FOR_EACH_VALUE_EVENT(MEK_DECLARE_EVENT)
#undef MEK_DECLARE_EVENT
  void Array() override;
  void Composite() override;

 private:
  FluentUnitBuilder* target_;
};

}  // namespace Mek::Util
