// The plain types of the configuration vocabulary and their registration.
#include "enterprise/common/configuration/option.h"

#include <memory>

#include "core/common/string.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/default_state.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/static_instance.h"

namespace Configuration {
namespace {

// The objects are made in the order of the types, and the types registered after them.
const Common::String kOptionType = u"Configuration::Option";
Mek::Util::StaticInstance optionDefault([] {
  return Option(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

const Common::String kOptionSetType = u"Configuration::OptionSet";
const Mek::Name kValues("Values");
Mek::Util::StaticInstance optionSetDefault([] {
  return OptionSet(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

const Common::String kFilterType = u"Configuration::Filter";
const Mek::Name kIncludeDomains("IncludeDomains");
const Mek::Name kIncludeClasses("IncludeClasses");
Mek::Util::StaticInstance filterDefault([] {
  return Filter(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

// An empty array that holds only its default.
Mek::Util::FluentUnitBuilder AddNilArray(Mek::Util::FluentUnitBuilder builder,
                                         const Mek::Name& name) {
  return builder.Property(name).Array().Trait("Nil").Nil().End().End();
}

const Mek::View::Unit& DefaultOption() { return *optionDefault.Get(); }
const Mek::View::Unit& DefaultOptionSet() { return *optionSetDefault.Get(); }
const Mek::View::Unit& DefaultFilter() { return *filterDefault.Get(); }

[[maybe_unused]] const bool kRegistered = [] {
  Mek::RegisterConstructionFunction(kOptionType, &ConstructOption);
  Mek::RegisterConstructionFunction(kOptionSetType, &ConstructOptionSet);
  Mek::RegisterConstructionFunction(kFilterType, &ConstructFilter);
  return true;
}();

}  // namespace

Mek::Util::FluentUnitBuilder ConstructOption(Mek::Util::FluentUnitBuilder builder) {
  return builder.Trait("Is").String(kOptionType).End();
}

Mek::Util::FluentUnitBuilder ConstructOptionSet(Mek::Util::FluentUnitBuilder builder) {
  return AddNilArray(builder.Trait("Is").String(kOptionSetType).End(), kValues);
}

Mek::Util::FluentUnitBuilder ConstructFilter(Mek::Util::FluentUnitBuilder builder) {
  return AddNilArray(AddNilArray(builder.Trait("Is").String(kFilterType).End(), kIncludeDomains),
                     kIncludeClasses);
}

Option::Option(const Mek::ObjectState& state) : BaseObject(state) {
  SetDefaultValueFunction(&DefaultOption);
}

Option::Option(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : BaseObject(Mek::MakeDefaultState(&ConstructOption, factory, handler)) {
  SetDefaultValueFunction(&DefaultOption);
}

const Mek::View::Unit& Option::DefaultValue() const { return DefaultOption(); }
const Mek::View::Unit& Option::Default() { return DefaultOption(); }

OptionSet::OptionSet(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : BaseObject(Mek::MakeDefaultState(&ConstructOptionSet, factory, handler)) {
  SetDefaultValueFunction(&DefaultOptionSet);
}

const Mek::View::Unit& OptionSet::DefaultValue() const { return DefaultOptionSet(); }
const Mek::View::Unit& OptionSet::Default() { return DefaultOptionSet(); }

Filter::Filter(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : BaseObject(Mek::MakeDefaultState(&ConstructFilter, factory, handler)) {
  SetDefaultValueFunction(&DefaultFilter);
}

const Mek::View::Unit& Filter::DefaultValue() const { return DefaultFilter(); }
const Mek::View::Unit& Filter::Default() { return DefaultFilter(); }

}  // namespace Configuration
