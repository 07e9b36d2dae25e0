// The options of a view (`ViewSpec`): limit, time-stamp order and counter request.
#include "enterprise/common/zar/view_options.h"

#include <memory>

#include "core/common/guid.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_setter.h"
#include "enterprise/common/zar/get_object_key.h"

namespace Zar {
namespace {

// The value of the options' property, made by `create` when missing; an existing value is
// used as it is, whatever its kind.
template <typename Create>
Mek::Construction::Unit& TakeOrMake(Mek::Construction::Unit& options, const Mek::Name& name,
                                    const Mek::Construction::UnitFactory& factory, Create create) {
  if (Mek::Construction::Property* property = Mek::Util::FindProperty(options, name)) {
    return property->GetValue();
  }
  Mek::Util::AddProperty(options, name, create(), factory);
  return Mek::Util::GetExistingProperty(options, name).GetValue();
}

// A view over the same pattern with the given options.
ViewSpec WithOptions(const ViewSpec& spec, std::unique_ptr<Mek::Construction::Unit> options) {
  return ViewSpec{spec.pattern, std::shared_ptr<const Mek::View::Unit>(std::move(options))};
}

}  // namespace

void SetLimitOption(Mek::Construction::Unit& options, std::uint32_t limit,
                    const Mek::Construction::UnitFactory& factory) {
  Mek::Construction::Unit& value =
      TakeOrMake(options, "LimitOptions", factory, [&] { return factory.CreateDword(0); });
  Mek::Util::SetUnitValue(value, limit);
}

ViewSpec WithLimitOption(const ViewSpec& spec, std::uint32_t limit,
                         const Mek::Construction::UnitFactory& factory) {
  std::unique_ptr<Mek::Construction::Unit> options =
      Mek::Util::EnsureComposite(spec.options.get(), factory);
  SetLimitOption(*options, limit, factory);
  return WithOptions(spec, std::move(options));
}

ViewSpec WithTimeStampSorting(const ViewSpec& spec, const Mek::Construction::UnitFactory& factory) {
  std::unique_ptr<Mek::Construction::Unit> options =
      Mek::Util::EnsureComposite(spec.options.get(), factory);
  std::unique_ptr<Mek::Construction::Unit> item = Mek::Util::MakeUnitBuilder(factory)
                                                      .Composite()
                                                      .Property("ZarTimeStamp")
                                                      .SQWord(0)
                                                      .Trait("Ascending ")
                                                      .Nil()
                                                      .End()
                                                      .End()
                                                      .End()
                                                      .GetUnit();
  Mek::Construction::Unit& sorting =
      TakeOrMake(*options, "SortingOptions", factory, [&] { return factory.CreateArray(); });
  Mek::GetArrayValue(sorting)->PushBack(std::move(item));
  return WithOptions(spec, std::move(options));
}

ViewSpec MakeCountViewSpec(const ViewSpec& spec, const Mek::Construction::UnitFactory& factory) {
  static const Mek::Name kId("ID");
  std::unique_ptr<Mek::Construction::Unit> options =
      Mek::Util::EnsureComposite(spec.options.get(), factory);
  std::unique_ptr<Mek::Construction::Unit> counterTemplate = factory.CreateComposite();
  Common::Guid id;
  Common::GenerateGuid(id);
  Mek::Util::AddProperty(*counterTemplate, kId, factory.CreateGuid(id), factory);
  Mek::Util::AddTraitToProperty(*counterTemplate, kId, "PrimaryKey", factory);
  // The store answers in the template's form and finds the reply by this key.
  GetObjectKey(*counterTemplate);
  Mek::Construction::Unit& counter =
      TakeOrMake(*options, "Counter", factory, [&] { return factory.CreateComposite(); });
  Mek::Util::AddProperty(counter, "CounterObjectTemplate", std::move(counterTemplate), factory);
  return WithOptions(spec, std::move(options));
}

std::uint32_t ReadLimitOption(const Mek::View::Unit& options) {
  const Mek::ConstDataAccessor limit = Mek::ConstDataAccessor(&options)["LimitOptions"];
  if (!limit.IsValid()) return kNoLimit;
  return Mek::Util::GetUnitValue<std::uint32_t>(limit.GetUnit());
}

bool IsSortedByTimeStamp(const Mek::View::Unit& options) {
  const Mek::ConstDataAccessor stamp = Mek::ConstDataAccessor(&options)["ZarTimeStamp"];
  return stamp.IsValid() && Mek::Util::HasTrait(stamp.GetUnit(), "Ascending ");
}

std::uint32_t ReadCounterValue(const Mek::View::Unit& object) {
  const Mek::ConstDataAccessor value = Mek::ConstDataAccessor(&object)["CounterValue"];
  if (!value.IsValid()) return 0;
  return Mek::Util::GetUnitValueOr<std::uint32_t>(value.GetUnit(), 0);
}

}  // namespace Zar
