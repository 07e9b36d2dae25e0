// The records the auto-update addon exchanges with the host, and their registration.
#include "enterprise/auto_update/dto/update_records.h"

#include <memory>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/default_state.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/record_value.h"
#include "enterprise/common/mek/serialize/mek_deserializer.h"
#include "enterprise/common/mek/static_instance.h"
#include "enterprise/common/mek/utils.h"

namespace AutoUpdate::Dto {
namespace {

// Made in the order of the types; the registrations come after all of them.
const Common::String kUpdateIdentityType = u"AutoUpdate::Dto::UpdateIdentity";
const Mek::Name kSequencedIdName("SequencedID");
const Mek::Name kIdentityIdName("ID");
Mek::Util::StaticInstance updateIdentityDefault([] {
  return UpdateIdentity(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

const Common::String kUpdateType = u"AutoUpdate::Dto::Update";
const Common::String kUpdateTypeTrait = u"AutoUpdate::Dto::Update";
const Mek::Name kUpdateIdName("ID");
const Mek::Name kVersionName("Version");
const Mek::Name kBuildUrlName("BuildUrl");
const Mek::Name kOsName("OS");
const Mek::Name kArchName("Arch");
const Mek::Name kLocaleName("Locale");
const Mek::Name kAllMachinesUpdatedName("AllMachinesUpdated");
const Mek::Name kPrimaryKeyName("PrimaryKey");
const Mek::Name kTypeName("Type");
Mek::Util::StaticInstance updateDefault([] {
  return Update(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

const Common::String kOptionsType = u"AutoUpdate::Dto::Options";
const Mek::Name kUpdateName("Update");
Mek::Util::StaticInstance optionsDefault([] {
  return Options(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

const Common::String kEmptyType = u"AutoUpdate::Dto::Empty";
Mek::Util::StaticInstance emptyDefault([] {
  return Empty(Mek::GetInMemoryUnitFactory()).ExportUnit();
});

[[maybe_unused]] const bool kRegistered = [] {
  Mek::RegisterConstructionFunction(kUpdateIdentityType, &DeclareUpdateIdentity);
  Mek::RegisterConstructionFunction(kUpdateType, &DeclareUpdate);
  Mek::RegisterConstructionFunction(kOptionsType, &DeclareOptions);
  Mek::RegisterConstructionFunction(kEmptyType, &DeclareEmpty);
  return true;
}();

const Mek::View::Unit& DefaultUpdateIdentity() { return *updateIdentityDefault.Get(); }
const Mek::View::Unit& DefaultUpdate() { return *updateDefault.Get(); }
const Mek::View::Unit& DefaultOptions() { return *optionsDefault.Get(); }
const Mek::View::Unit& DefaultEmpty() { return *emptyDefault.Get(); }

Mek::Util::FluentUnitBuilder Is(Mek::Util::FluentUnitBuilder builder, const Common::String& type) {
  return builder.Trait("Is").String(type).End();
}

// Closes the value at an open property as its default.
Mek::Util::FluentUnitBuilder MarkNil(Mek::Util::FluentUnitBuilder builder) {
  return builder.Trait("Nil").Nil().End().End();
}

// The property's text read through the deserializer; reports go to the record's handler.
std::string ReadText(const Mek::BaseObject& record, const Mek::Name& name) {
  Mek::RemoveNilTrait(record.Branch(), name);
  const Mek::Construction::UnitFactory& factory = record.Factory();
  Mek::ErrorHandler& handler = record.Handler();
  const Mek::Construction::Property* property = Mek::Util::FindProperty(record.Branch(), name);
  if (property == nullptr) {
    handler.PropertyNotFound(name);
    return {};
  }
  try {
    // The whole text: the deserializer refuses one that holds a NUL rather than cut it.
    std::string text;
    Mek::Serialization::CreateDeserializer(&property->GetValue(), 0, &factory)
        ->Load(Mek::Serialization::ElementTag("Root"), text);
    return text;
  } catch (const Common::Error& error) {
    handler.PropertyProcessingError(name, error);
    return {};
  }
}

}  // namespace

Mek::Util::FluentUnitBuilder DeclareUpdateIdentity(Mek::Util::FluentUnitBuilder builder) {
  builder = Is(builder, kUpdateIdentityType);
  builder = MarkNil(builder.Property(kSequencedIdName).QWord(0));
  return MarkNil(builder.Property(kIdentityIdName).Guid(Common::Guid{}));
}

Mek::Util::FluentUnitBuilder DeclareUpdate(Mek::Util::FluentUnitBuilder builder) {
  builder = Is(builder, kUpdateType);
  builder = DeclareUpdateIdentity(builder.Property(kUpdateIdName).Composite());
  builder = builder.Trait("Nil").Nil().End().Trait(kPrimaryKeyName).Nil().End();
  builder = builder.Trait(kTypeName).String(kUpdateTypeTrait).End().End();
  builder = MarkNil(builder.Property(kVersionName).EmptyString());
  builder = MarkNil(builder.Property(kBuildUrlName).EmptyString());
  builder = MarkNil(builder.Property(kOsName).DWord(0));
  builder = MarkNil(builder.Property(kArchName).DWord(0));
  builder = MarkNil(builder.Property(kLocaleName).EmptyString());
  return MarkNil(builder.Property(kAllMachinesUpdatedName).Boolean(false));
}

Mek::Util::FluentUnitBuilder DeclareOptions(Mek::Util::FluentUnitBuilder builder) {
  builder = Is(Configuration::ConstructOption(builder), kOptionsType);
  return MarkNil(builder.Property(kUpdateName).DWord(0));
}

Mek::Util::FluentUnitBuilder DeclareEmpty(Mek::Util::FluentUnitBuilder builder) {
  return Is(builder, kEmptyType);
}

UpdateIdentity::UpdateIdentity(const Mek::ObjectState& state) : BaseObject(state) {
  SetDefaultValueFunction(&DefaultUpdateIdentity);
}

UpdateIdentity::UpdateIdentity(const Mek::Construction::UnitFactory* factory,
                               Mek::ErrorHandler* handler)
    : UpdateIdentity(Mek::MakeDefaultState(&DeclareUpdateIdentity, factory, handler)) {}

const Mek::View::Unit& UpdateIdentity::DefaultValue() const { return DefaultUpdateIdentity(); }

Update::Update(const Mek::ObjectState& state) : BaseObject(state) {
  SetDefaultValueFunction(&DefaultUpdate);
}

Update::Update(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : Update(Mek::MakeDefaultState(&DeclareUpdate, factory, handler)) {}

const Mek::View::Unit& Update::DefaultValue() const { return DefaultUpdate(); }

std::string Update::GetVersion() const { return ReadText(*this, kVersionName); }
std::string Update::GetBuildUrl() const { return ReadText(*this, kBuildUrlName); }

const Common::String& Update::TypeName() { return kUpdateType; }
const Mek::Name& Update::VersionName() { return kVersionName; }
const Mek::Name& Update::OSName() { return kOsName; }
const Mek::Name& Update::ArchName() { return kArchName; }

Options::Options(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : Option(Mek::MakeDefaultState(&DeclareOptions, factory, handler)) {
  SetDefaultValueFunction(&DefaultOptions);
}

const Mek::View::Unit& Options::DefaultValue() const { return DefaultOptions(); }

void Options::SetUpdate(const std::uint32_t& value) {
  Mek::SetRecordValue(*this, kUpdateName, value, &Mek::Construction::UnitFactory::CreateDword);
}

const Common::String& Options::TypeName() { return kOptionsType; }

Empty::Empty(const Mek::ObjectState& state) : BaseObject(state) {
  SetDefaultValueFunction(&DefaultEmpty);
}

Empty::Empty(const Mek::Construction::UnitFactory* factory, Mek::ErrorHandler* handler)
    : Empty(Mek::MakeDefaultState(&DeclareEmpty, factory, handler)) {}

const Mek::View::Unit& Empty::DefaultValue() const { return DefaultEmpty(); }

}  // namespace AutoUpdate::Dto
