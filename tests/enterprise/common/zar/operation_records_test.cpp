// Tests of the declared store operation records and their registration.
#include "enterprise/common/zar/operation_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/path_utils.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/vex/command/plain_types_addon.h"
#include "host/agent/type_registrar.h"

namespace Zar::Operation {
namespace {

const Mek::Construction::UnitFactory& Memory() { return *Mek::GetInMemoryUnitFactory(); }

std::string Dump(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

std::string DumpValue(const Mek::BaseObject& record, const char* name) {
  return Dump(
      Mek::Util::GetExistingProperty(record.Branch(), Mek::Name(std::string(name))).GetValue());
}

// One record of each type with its type name, in the order of registration.
struct Made {
  std::unique_ptr<Mek::BaseObject> record;
  const Common::String& type;
  Mek::ConstructionFunction declare;
};

std::vector<Made> OneOfEach() {
  std::vector<Made> made;
#define ZAR_MAKE(Class) \
  made.push_back({std::make_unique<Class>(Memory()), Class::TypeName(), &Declare##Class})
  ZAR_MAKE(Definition);
  ZAR_MAKE(CreateObject);
  ZAR_MAKE(UpdateObject);
  ZAR_MAKE(DeleteObject);
  ZAR_MAKE(UpdateByPattern);
  ZAR_MAKE(DeleteByPattern);
  ZAR_MAKE(StoreOrUpdate);
  ZAR_MAKE(StoreOrConsolidate);
  ZAR_MAKE(CreateIfNotExist);
  ZAR_MAKE(ConsolidateIfExists);
  ZAR_MAKE(BatchOperation);
#undef ZAR_MAKE
  return made;
}

constexpr const char* kNilId =
    "   ID (Common::Guid) = 00000000-0000-0000-0000-000000000000\n"
    "     [Nil (NIL)]\n"
    "     [PrimaryKey (NIL)]\n";

TEST(OperationRecordsTest, DefaultUnitsHoldTheKeyAndTheOwnPropertiesMarkedNil) {
  const std::string isDefinition = "   [Is (Common::String) = Zar::Operation::Definition]\n";
  const struct {
    std::unique_ptr<Mek::BaseObject> record;
    std::string dump;
  } cases[] = {
      {std::make_unique<Definition>(Memory()), " Root (Composite)\n" + isDefinition + kNilId},
      {std::make_unique<StoreOrUpdate>(Memory()),
       " Root (Composite)\n" + isDefinition +
           "   [Is (Common::String) = Zar::Operation::StoreOrUpdate]\n" + kNilId +
           "   Object (NIL)\n"
           "     [Nil (NIL)]\n"},
      {std::make_unique<DeleteByPattern>(Memory()),
       " Root (Composite)\n" + isDefinition +
           "   [Is (Common::String) = Zar::Operation::DeleteByPattern]\n" + kNilId +
           "   Options (NIL)\n"
           "     [Nil (NIL)]\n"
           "   Pattern (NIL)\n"
           "     [Nil (NIL)]\n"},
      {std::make_unique<UpdateObject>(Memory()),
       " Root (Composite)\n" + isDefinition +
           "   [Is (Common::String) = Zar::Operation::UpdateObject]\n" + kNilId +
           "   Key (NIL)\n"
           "     [Nil (NIL)]\n"
           "   Patch (NIL)\n"
           "     [Nil (NIL)]\n"},
      {std::make_unique<BatchOperation>(Memory()),
       " Root (Composite)\n"
       "   [Is (Common::String) = Zar::Operation::BatchOperation]\n" +
           isDefinition + kNilId +
           "   Operations (Array)\n"
           "     [Nil (NIL)]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.record->Branch()), c.dump);
}

TEST(OperationRecordsTest, EveryTypeHasOneDefaultUnitLikeAFreshRecordAndItsOwnIs) {
  for (const Made& made : OneOfEach()) {
    const std::string type = Common::Utf16ToUtf8String(made.type.c_str());
    SCOPED_TRACE(type);
    EXPECT_EQ(&made.record->DefaultValue(), &made.record->DefaultValue());
    EXPECT_EQ(Dump(made.record->DefaultValue()), Dump(made.record->Branch()));
    EXPECT_TRUE(Mek::Util::HasTraitWithValue(made.record->Branch(), "Is",
                                             *Memory().CreateString(made.type)));
    const auto declared =
        made.declare(Mek::Util::MakeUnitBuilder(Memory()).Composite()).End().GetUnit();
    EXPECT_EQ(Dump(*declared), Dump(made.record->Branch()));
  }
}

TEST(OperationRecordsTest, TheElevenTypesReachTheHostWithTheirFunctions) {
  Vex::PlainTypesAddon addon;
  HostAgent::TypeRegistrar registrar;
  ASSERT_TRUE(addon.DeclareTypes(registrar).IsSuccess());
  std::vector<std::string> declared;
  for (const HostAgent::DeclaredType& type : registrar.GetDeclared()) {
    if (type.name.rfind("Zar::", 0) != 0) continue;
    declared.push_back(type.name);
    bool known = false;
    for (const Made& made : OneOfEach()) {
      if (Common::Utf16ToUtf8String(made.type.c_str()) != type.name) continue;
      known = true;
      EXPECT_EQ(type.function, made.declare) << type.name;
    }
    EXPECT_TRUE(known) << type.name;
  }
  EXPECT_EQ(declared, (std::vector<std::string>{
                          "Zar::Operation::BatchOperation", "Zar::Operation::ConsolidateIfExists",
                          "Zar::Operation::CreateIfNotExist", "Zar::Operation::CreateObject",
                          "Zar::Operation::Definition", "Zar::Operation::DeleteByPattern",
                          "Zar::Operation::DeleteObject", "Zar::Operation::StoreOrConsolidate",
                          "Zar::Operation::StoreOrUpdate", "Zar::Operation::UpdateByPattern",
                          "Zar::Operation::UpdateObject"}));
}

TEST(OperationRecordsTest, SetIdClearsTheNilMarkAndKeepsTheKeyMark) {
  const Common::Guid id{
      0x01020304, 0x0506, 0x4708, {0x89, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
  DeleteByPattern record(Memory());
  record.SetID(id);
  EXPECT_EQ(DumpValue(record, "ID"),
            " Root (Common::Guid) = 01020304-0506-4708-890A-0B0C0D0E0F10\n"
            "   [PrimaryKey (NIL)]\n");

  Mek::Util::RemoveUnitByPath(record.Branch(), u"ID");
  record.SetID(id);
  EXPECT_EQ(DumpValue(record, "ID"),
            " Root (Common::Guid) = 01020304-0506-4708-890A-0B0C0D0E0F10\n");
}

TEST(OperationRecordsTest, SetIdOnAnIdOfAnotherKindFailsWithTheTypeMismatch) {
  Definition record(Memory());
  Mek::Util::AddProperty(record.Branch(), "ID", Memory().CreateString(u"x"), Memory());
  try {
    record.SetID(Common::Guid{});
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
  }
}

TEST(OperationRecordsTest, SetPatternCopiesTheUnitAndKeepsTheOldValuesTraitsButTwo) {
  DeleteByPattern record(Memory());
  const std::shared_ptr<const Mek::View::Unit> first = Mek::Util::MakeUnitBuilder(Memory())
                                                           .Composite()
                                                           .Trait("IsEmpty")
                                                           .Nil()
                                                           .End()
                                                           .Trait("Keep")
                                                           .DWord(1)
                                                           .End()
                                                           .Trait("ptr_mark")
                                                           .Nil()
                                                           .End()
                                                           .End()
                                                           .GetUnit();
  record.SetPattern(first);
  EXPECT_EQ(DumpValue(record, "Pattern"),
            " Root (Composite)\n"
            "   [IsEmpty (NIL)]\n"
            "   [Keep (j) = 1]\n"
            "   [ptr_mark (NIL)]\n");

  const std::shared_ptr<const Mek::View::Unit> second = Mek::Util::MakeUnitBuilder(Memory())
                                                            .Composite()
                                                            .Trait("Is")
                                                            .String(u"T")
                                                            .End()
                                                            .Property("A")
                                                            .DWord(2)
                                                            .End()
                                                            .End()
                                                            .GetUnit();
  record.SetPattern(second);
  EXPECT_EQ(DumpValue(record, "Pattern"),
            " Root (Composite)\n"
            "   [Is (Common::String) = T]\n"
            "   [Keep (j) = 1]\n"
            "   A (j) = 2\n");
  EXPECT_EQ(Dump(*second),
            " Root (Composite)\n"
            "   [Is (Common::String) = T]\n"
            "   A (j) = 2\n");
}

TEST(OperationRecordsTest, SetOptionsWithoutAUnitGivesAnEmptyComposite) {
  DeleteByPattern record(Memory());
  record.SetOptions(nullptr);
  EXPECT_EQ(DumpValue(record, "Options"), " Root (Composite)\n");
  EXPECT_EQ(DumpValue(record, "Pattern"), " Root (NIL)\n   [Nil (NIL)]\n");
}

}  // namespace
}  // namespace Zar::Operation
