// The declared record types of store operations and their registration.
#include "enterprise/common/zar/operation_records.h"

#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/default_state.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/record_value.h"
#include "enterprise/common/mek/sieve_traits_unit.h"
#include "enterprise/common/mek/static_instance.h"
#include "enterprise/common/mek/utils.h"

namespace Zar::Operation {
namespace {

// Per type, in the order of registration: its name, the names of its properties and the
// slot of its default unit; the registrations come after all of them.
#define ZAR_OPERATION_TYPE(Class)                                         \
  const Common::String k##Class##Type = u"Zar::Operation::" #Class;       \
  Mek::Util::StaticInstance Class##Default(                               \
      [] { return Class(*Mek::GetInMemoryUnitFactory()).ExportUnit(); }); \
  const Mek::View::Unit& Default##Class() { return *Class##Default.Get(); }

ZAR_OPERATION_TYPE(Definition)
const Mek::Name kIdName("ID");
const Mek::Name kPrimaryKeyName("PrimaryKey");
ZAR_OPERATION_TYPE(CreateObject)
const Mek::Name kObjectName("Object");
ZAR_OPERATION_TYPE(UpdateObject)
const Mek::Name kKeyName("Key");
const Mek::Name kPatchName("Patch");
ZAR_OPERATION_TYPE(DeleteObject)
ZAR_OPERATION_TYPE(UpdateByPattern)
const Mek::Name kPatternName("Pattern");
ZAR_OPERATION_TYPE(DeleteByPattern)
const Mek::Name kOptionsName("Options");
ZAR_OPERATION_TYPE(StoreOrUpdate)
ZAR_OPERATION_TYPE(StoreOrConsolidate)
ZAR_OPERATION_TYPE(CreateIfNotExist)
ZAR_OPERATION_TYPE(ConsolidateIfExists)
ZAR_OPERATION_TYPE(BatchOperation)
const Mek::Name kOperationsName("Operations");

#undef ZAR_OPERATION_TYPE

[[maybe_unused]] const bool kRegistered = [] {
  Mek::RegisterConstructionFunction(kDefinitionType, &DeclareDefinition);
  Mek::RegisterConstructionFunction(kCreateObjectType, &DeclareCreateObject);
  Mek::RegisterConstructionFunction(kUpdateObjectType, &DeclareUpdateObject);
  Mek::RegisterConstructionFunction(kDeleteObjectType, &DeclareDeleteObject);
  Mek::RegisterConstructionFunction(kUpdateByPatternType, &DeclareUpdateByPattern);
  Mek::RegisterConstructionFunction(kDeleteByPatternType, &DeclareDeleteByPattern);
  Mek::RegisterConstructionFunction(kStoreOrUpdateType, &DeclareStoreOrUpdate);
  Mek::RegisterConstructionFunction(kStoreOrConsolidateType, &DeclareStoreOrConsolidate);
  Mek::RegisterConstructionFunction(kCreateIfNotExistType, &DeclareCreateIfNotExist);
  Mek::RegisterConstructionFunction(kConsolidateIfExistsType, &DeclareConsolidateIfExists);
  Mek::RegisterConstructionFunction(kBatchOperationType, &DeclareBatchOperation);
  return true;
}();

Mek::Util::FluentUnitBuilder Is(Mek::Util::FluentUnitBuilder builder, const Common::String& type) {
  return builder.Trait("Is").String(type).End();
}

// The "Is" traits and "ID" of Definition, the derived type's "Is" and its own properties,
// each nil marked "Nil".
template <typename... Names>
Mek::Util::FluentUnitBuilder DeclareDerived(Mek::Util::FluentUnitBuilder builder,
                                            const Common::String& type, const Names&... names) {
  builder = Is(DeclareDefinition(builder), type);
  ((builder = builder.Property(names).Nil().Trait("Nil").Nil().End().End()), ...);
  return builder;
}

// The property's value replaced by a copy of `value`; see DeleteByPattern::SetPattern.
void ReplaceWithCopy(Mek::BaseObject& record, const Mek::Name& name,
                     const std::shared_ptr<const Mek::View::Unit>& value) {
  Mek::RemoveNilTrait(record.Branch(), name);
  const Mek::Construction::UnitFactory& factory = record.Factory();
  std::unique_ptr<Mek::Construction::Unit> replacement =
      value ? Mek::Util::CopyUnit(*value, factory) : factory.CreateComposite();
  if (const Mek::View::Property* old = Mek::Util::FindProperty(record.Branch(), name)) {
    const Mek::View::ExcludeTraitUnit withoutEmptyMark(old->GetValue(), "IsEmpty");
    const Mek::View::ExcludeTraitUnit withoutPointerMark(withoutEmptyMark, "ptr_mark");
    Mek::Util::MergeTraits(withoutPointerMark, *replacement, factory);
  }
  Mek::Util::DeleteProperty(record.Branch(), name);
  Mek::Util::AddProperty(record.Branch(), name, std::move(replacement), factory);
}

}  // namespace

Mek::Util::FluentUnitBuilder DeclareDefinition(Mek::Util::FluentUnitBuilder builder) {
  builder = Is(builder, kDefinitionType).Property(kIdName).Guid(Common::Guid{});
  return builder.Trait("Nil").Nil().End().Trait(kPrimaryKeyName).Nil().End().End();
}

Mek::Util::FluentUnitBuilder DeclareCreateObject(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kCreateObjectType, kObjectName);
}

Mek::Util::FluentUnitBuilder DeclareUpdateObject(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kUpdateObjectType, kKeyName, kPatchName);
}

Mek::Util::FluentUnitBuilder DeclareDeleteObject(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kDeleteObjectType, kKeyName);
}

Mek::Util::FluentUnitBuilder DeclareUpdateByPattern(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kUpdateByPatternType, kPatternName, kPatchName);
}

Mek::Util::FluentUnitBuilder DeclareDeleteByPattern(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kDeleteByPatternType, kPatternName, kOptionsName);
}

Mek::Util::FluentUnitBuilder DeclareStoreOrUpdate(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kStoreOrUpdateType, kObjectName);
}

Mek::Util::FluentUnitBuilder DeclareStoreOrConsolidate(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kStoreOrConsolidateType, kObjectName);
}

Mek::Util::FluentUnitBuilder DeclareCreateIfNotExist(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kCreateIfNotExistType, kObjectName);
}

Mek::Util::FluentUnitBuilder DeclareConsolidateIfExists(Mek::Util::FluentUnitBuilder builder) {
  return DeclareDerived(builder, kConsolidateIfExistsType, kObjectName);
}

Mek::Util::FluentUnitBuilder DeclareBatchOperation(Mek::Util::FluentUnitBuilder builder) {
  builder = DeclareDerived(builder, kBatchOperationType);
  return builder.Property(kOperationsName).Array().Trait("Nil").Nil().End().End();
}

Definition::Definition(const Mek::ObjectState& state) : BaseObject(state) {
  SetDefaultValueFunction(&DefaultDefinition);
}

Definition::Definition(const Mek::Construction::UnitFactory& factory, Mek::ErrorHandler* handler)
    : Definition(Mek::MakeDefaultState(&DeclareDefinition, &factory, handler)) {}

const Mek::View::Unit& Definition::DefaultValue() const { return DefaultDefinition(); }
const Common::String& Definition::TypeName() { return kDefinitionType; }

void Definition::SetID(const Common::Guid& id) {
  Mek::SetRecordValue(*this, kIdName, id, &Mek::Construction::UnitFactory::CreateGuid);
}

// The generated members of a derived record type.
#define ZAR_DEFINE_OPERATION_RECORD(Class)                                                \
  Class::Class(const Mek::Construction::UnitFactory& factory, Mek::ErrorHandler* handler) \
      : Definition(Mek::MakeDefaultState(&Declare##Class, &factory, handler)) {           \
    SetDefaultValueFunction(&Default##Class);                                             \
  }                                                                                       \
  const Mek::View::Unit& Class::DefaultValue() const { return Default##Class(); }         \
  const Common::String& Class::TypeName() { return k##Class##Type; }

ZAR_DEFINE_OPERATION_RECORD(CreateObject)
ZAR_DEFINE_OPERATION_RECORD(UpdateObject)
ZAR_DEFINE_OPERATION_RECORD(DeleteObject)
ZAR_DEFINE_OPERATION_RECORD(UpdateByPattern)
ZAR_DEFINE_OPERATION_RECORD(DeleteByPattern)
ZAR_DEFINE_OPERATION_RECORD(StoreOrUpdate)
ZAR_DEFINE_OPERATION_RECORD(StoreOrConsolidate)
ZAR_DEFINE_OPERATION_RECORD(CreateIfNotExist)
ZAR_DEFINE_OPERATION_RECORD(ConsolidateIfExists)
ZAR_DEFINE_OPERATION_RECORD(BatchOperation)

#undef ZAR_DEFINE_OPERATION_RECORD

void DeleteByPattern::SetPattern(const std::shared_ptr<const Mek::View::Unit>& value) {
  ReplaceWithCopy(*this, kPatternName, value);
}

void DeleteByPattern::SetOptions(const std::shared_ptr<const Mek::View::Unit>& value) {
  ReplaceWithCopy(*this, kOptionsName, value);
}

}  // namespace Zar::Operation
