// The receiver of a hierarchy walk that sends what it walks to a fluent builder.
#include "enterprise/common/mek/unit_constructing_walker.h"

namespace Mek::Util {

void UnitConstructingWalker::EndUnit() { *target_ = target_->End(); }
void UnitConstructingWalker::Nil() { *target_ = target_->Nil(); }
#define MEK_DEFINE_EVENT(Event, Parameter, Create) \
  void UnitConstructingWalker::Event(Parameter value) { *target_ = target_->Event(value); }
MEK_FOR_EACH_VALUE_EVENT(MEK_DEFINE_EVENT)
#undef MEK_DEFINE_EVENT
void UnitConstructingWalker::Array() { *target_ = target_->Array(); }
void UnitConstructingWalker::Composite() { *target_ = target_->Composite(); }
void UnitConstructingWalker::Property(const Name& name) { *target_ = target_->Property(name); }
void UnitConstructingWalker::Trait(const Name& name) { *target_ = target_->Trait(name); }

}  // namespace Mek::Util
