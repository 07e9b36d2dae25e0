// Tests of the object key: the shallowest part of an object marked "PrimaryKey".
#include "enterprise/common/zar/get_object_key.h"

#include <gtest/gtest.h>

#include <memory>

#include "enterprise/auto_update/dto/update_records.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"

namespace Zar {
namespace {

const Mek::Construction::UnitFactory& Memory() { return *Mek::GetInMemoryUnitFactory(); }

Mek::Util::FluentUnitBuilder Build() { return Mek::Util::MakeUnitBuilder(Memory()); }

// Marks the unit being built as a key.
Mek::Util::FluentUnitBuilder Key(Mek::Util::FluentUnitBuilder builder) {
  return builder.Trait("PrimaryKey").Nil().End();
}

const Mek::View::Unit& ValueOf(const Mek::View::Unit& composite, const char* name) {
  return Mek::Util::GetExistingProperty(composite, Mek::Name(std::string(name))).GetValue();
}

TEST(GetObjectKeyTest, KeyOfAnUpdateRecordIsItsIdComposite) {
  const std::unique_ptr<Mek::Construction::Unit> update =
      AutoUpdate::Dto::Update(&Memory()).ExportUnit();
  const Mek::View::Unit& key = GetObjectKey(*update);
  EXPECT_EQ(&key, &ValueOf(*update, "ID"));
  EXPECT_EQ(Mek::Util::PrintUnit(key),
            u" Root (Composite)\n"
            u"   [Is (Common::String) = AutoUpdate::Dto::UpdateIdentity]\n"
            u"   [Nil (NIL)]\n"
            u"   [PrimaryKey (NIL)]\n"
            u"   [Type (Common::String) = AutoUpdate::Dto::Update]\n"
            u"   ID (Common::Guid) = 00000000-0000-0000-0000-000000000000\n"
            u"     [Nil (NIL)]\n"
            u"   SequencedID (y) = 0\n"
            u"     [Nil (NIL)]\n");
}

TEST(GetObjectKeyTest, MarkedRootIsItsOwnKey) {
  const auto object =
      Key(Key(Build().Composite()).Property("Inner").DWord(1)).End().End().GetUnit();
  EXPECT_EQ(&GetObjectKey(*object), object.get());
}

TEST(GetObjectKeyTest, ValuedMarkNamesItsValueAsTheKey) {
  const auto object = Build()
                          .Composite()
                          .Property("Ref")
                          .DWord(5)
                          .Trait("PrimaryKey")
                          .Composite()
                          .Property("Code")
                          .DWord(9)
                          .End()
                          .End()
                          .End()
                          .End()
                          .GetUnit();
  const Mek::View::Unit& key = GetObjectKey(*object);
  EXPECT_NE(&key, &ValueOf(*object, "Ref"));
  EXPECT_EQ(Mek::Util::PrintUnit(key), u" Root (Composite)\n   Code (j) = 9\n");
}

// "A" enumerates before "B", but its marked unit lies one layer deeper.
TEST(GetObjectKeyTest, ShallowerMarkWinsOverOneUnderAnEarlierProperty) {
  Mek::Util::FluentUnitBuilder builder = Build().Composite().Property("A").Composite();
  builder = Key(builder.Property("Deep").DWord(2)).End().End();
  const auto object = Key(builder.Property("B").DWord(1)).End().End().GetUnit();
  EXPECT_EQ(&GetObjectKey(*object), &ValueOf(*object, "B"));
}

// A marked array item ends only its own array's part of the layer; the items of a later
// array in the same layer must not replace the key already found.
TEST(GetObjectKeyTest, FirstMarkedArrayItemOfALayerStaysTheKey) {
  Mek::Util::FluentUnitBuilder builder = Build().Composite().Property("A").Array();
  builder = Key(Key(builder.DWord(10).End().DWord(11)).End().DWord(12)).End().End();
  const auto object = Key(builder.Property("B").Array().DWord(20)).End().End().End().GetUnit();
  const Mek::View::Unit& key = GetObjectKey(*object);
  EXPECT_EQ(&key, Mek::GetArrayItem(ValueOf(*object, "A"), 1));
}

TEST(GetObjectKeyTest, ObjectWithoutMarkFailsWithKeyNotFound) {
  const auto object =
      Build().Composite().Property("A").DWord(1).Trait("Key").Nil().End().End().End().GetUnit();
  try {
    GetObjectKey(*object);
    ADD_FAILURE() << "no error";
  } catch (const ObjectKeyNotFound& error) {
    EXPECT_EQ(error.GetCode(), 0xFC000Au);
    EXPECT_EQ(error.GetMessage(), u"The object has no part marked as its key.");
    EXPECT_STREQ(error.GetFieldNames(), "TraceLevel,$module");
    EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
    EXPECT_STREQ(error.GetHead()->function, "GetObjectKey");
    EXPECT_STREQ(error.GetHead()->file, "enterprise/common/zar/get_object_key");
  }
}

}  // namespace
}  // namespace Zar
