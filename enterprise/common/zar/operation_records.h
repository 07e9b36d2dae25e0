// The declared record types of operations on the host's object store.
//
// Every record is a composite whose "Is" traits name its class and each base up to
// Definition, with the key "ID" (a GUID marked "PrimaryKey") and the class's own properties,
// each defaulting to nil marked "Nil" ("Operations" to an empty array marked "Nil"). The
// construction functions are registered under the type names at start-up, in the order of
// the declarations below, so that the host knows the types. Only DeleteByPattern is filled
// in at run time (OperationFactory); the others are declared types with their defaults.
#pragma once

#include <memory>

#include "core/common/guid.h"
#include "core/common/string.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/plain_object.h"

namespace Zar::Operation {

// Each adds its type's traits and properties inside a composite the caller opened and
// closes; the derived types start with DeclareDefinition.
Mek::Util::FluentUnitBuilder DeclareDefinition(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareCreateObject(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareUpdateObject(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareDeleteObject(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareUpdateByPattern(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareDeleteByPattern(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareStoreOrUpdate(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareStoreOrConsolidate(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareCreateIfNotExist(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareConsolidateIfExists(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareBatchOperation(Mek::Util::FluentUnitBuilder builder);

// The base of every operation: its key "ID".
class Definition : public Mek::BaseObject {
 public:
  // Over the given state: the constructor of a derived record.
  explicit Definition(const Mek::ObjectState& state);
  // A default record built with `factory`; a null handler is the default one.
  explicit Definition(const Mek::Construction::UnitFactory& factory,
                      Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;

  // Clears the "Nil" mark of "ID" and sets it in place, or adds it when missing; an "ID"
  // that holds no GUID raises 0xFA000A.
  void SetID(const Common::Guid& id);

  static const Common::String& TypeName();
};

// A record with nothing beyond its declared defaults.
#define ZAR_DECLARE_OPERATION_RECORD(Class)                       \
  class Class : public Definition {                               \
   public:                                                        \
    explicit Class(const Mek::Construction::UnitFactory& factory, \
                   Mek::ErrorHandler* handler = nullptr);         \
    const Mek::View::Unit& DefaultValue() const override;         \
    static const Common::String& TypeName();                      \
  }

ZAR_DECLARE_OPERATION_RECORD(CreateObject);
ZAR_DECLARE_OPERATION_RECORD(UpdateObject);
ZAR_DECLARE_OPERATION_RECORD(DeleteObject);
ZAR_DECLARE_OPERATION_RECORD(UpdateByPattern);

// Asks the store to delete what "Pattern" selects under "Options".
class DeleteByPattern : public Definition {
 public:
  explicit DeleteByPattern(const Mek::Construction::UnitFactory& factory,
                           Mek::ErrorHandler* handler = nullptr);
  const Mek::View::Unit& DefaultValue() const override;
  static const Common::String& TypeName();

  // Each clears the property's "Nil" mark and replaces its value by a deep copy of `value`
  // (an empty composite for none), which also takes the old value's traits but "IsEmpty"
  // and "ptr_mark".
  void SetPattern(const std::shared_ptr<const Mek::View::Unit>& value);
  void SetOptions(const std::shared_ptr<const Mek::View::Unit>& value);
};

ZAR_DECLARE_OPERATION_RECORD(StoreOrUpdate);
ZAR_DECLARE_OPERATION_RECORD(StoreOrConsolidate);
ZAR_DECLARE_OPERATION_RECORD(CreateIfNotExist);
ZAR_DECLARE_OPERATION_RECORD(ConsolidateIfExists);
ZAR_DECLARE_OPERATION_RECORD(BatchOperation);

#undef ZAR_DECLARE_OPERATION_RECORD

}  // namespace Zar::Operation
