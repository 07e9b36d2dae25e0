// Tests of the deletion records made for the pages of a batch deletion.
#include "enterprise/common/zar/operation_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/path_utils.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Zar::Operation {
namespace {

using Mek::Test::Composite;
using Mek::Test::Dword;
using Mek::Test::String;
using Mek::Test::WithTrait;

// The test factory keeps traits of one name in the order they were added, so the order of
// the "Type" traits shows.
const Mek::Construction::UnitFactory& Factory() { return Mek::Test::Factory(); }

std::string Dump(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

// The record without its fresh "ID".
std::string DumpWithoutId(const Mek::View::Unit& record) {
  std::unique_ptr<Mek::Construction::Unit> copy = Mek::Util::CopyUnit(record, Factory());
  Mek::Util::RemoveUnitByPath(*copy, u"ID");
  return Dump(*copy);
}

std::shared_ptr<const Mek::View::Unit> Shared(Mek::Test::UnitPtr unit) {
  return std::shared_ptr<const Mek::View::Unit>(std::move(unit));
}

std::shared_ptr<const Mek::View::Unit> UpdatePattern() {
  return Shared(WithTrait(Composite({{"ID", Composite({{"SequencedID", Mek::Test::Qword(5)}})}}),
                          "Is", String(u"AutoUpdate::Dto::Update")));
}

TEST(OperationFactoryTest, RecordOfAnUpdatePatternCarriesItsCopyAndOneType) {
  const OperationFactory factory(Factory());
  const std::shared_ptr<const Mek::View::Unit> record = factory.Create({UpdatePattern(), nullptr});
  EXPECT_EQ(DumpWithoutId(*record),
            " Root (Composite)\n"
            "   [Is (Common::String) = Zar::Operation::Definition]\n"
            "   [Is (Common::String) = Zar::Operation::DeleteByPattern]\n"
            "   [Type (Common::String) = AutoUpdate::Dto::Update]\n"
            "   Options (NIL)\n"
            "     [Nil (NIL)]\n"
            "   Pattern (Composite)\n"
            "     [Is (Common::String) = AutoUpdate::Dto::Update]\n"
            "     ID (Composite)\n"
            "       SequencedID (y) = 5\n");

  const Mek::View::Unit& id = Mek::Util::GetExistingProperty(*record, "ID").GetValue();
  EXPECT_FALSE(Mek::Util::HasTrait(id, "Nil"));
  EXPECT_TRUE(Mek::Util::HasTrait(id, "PrimaryKey"));
  const Common::Guid* guid = Mek::Util::GetUnitValue<Common::Guid>(id);
  EXPECT_EQ(guid->data3 >> 12, 4) << "a random GUID of version 4";
}

TEST(OperationFactoryTest, TypesFollowTheDistinctStringIsTextsInAscendingOrder) {
  struct {
    const char* what;
    Mek::Test::UnitPtr pattern;
    const char* types;
  } cases[] = {
      {"two", WithTrait(WithTrait(Composite(), "Is", String(u"B")), "Is", String(u"A")),
       "   [Type (Common::String) = A]\n   [Type (Common::String) = B]\n"},
      {"repeated", WithTrait(WithTrait(Composite(), "Is", String(u"A")), "Is", String(u"A")),
       "   [Type (Common::String) = A]\n"},
      {"numbers", WithTrait(WithTrait(Composite(), "Is", Dword(1)), "Is", Dword(2)), ""},
      {"none", WithTrait(Composite(), "Kind", String(u"A")), ""},
  };
  const OperationFactory factory(Factory());
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto record = factory.Create({Shared(std::move(c.pattern)), nullptr});
    std::unique_ptr<Mek::Construction::Unit> traitsOnly = Mek::Util::CopyUnit(*record, Factory());
    Mek::Util::RemoveTrait(*traitsOnly, "Is");
    for (const char16_t* name : {u"ID", u"Options", u"Pattern"}) {
      Mek::Util::RemoveUnitByPath(*traitsOnly, name);
    }
    EXPECT_EQ(Dump(*traitsOnly), std::string(" Root (Composite)\n") + c.types);
  }
}

TEST(OperationFactoryTest, OptionsAreCopiedWhole) {
  Mek::Test::UnitPtr sorting = Mek::Test::Array();
  Mek::AppendArrayItem(
      *sorting, Composite({{"ZarTimeStamp",
                            WithTrait(Mek::Test::SQword(0), "Ascending ", Mek::Test::Nil())}}));
  const auto options =
      Shared(Composite({{"LimitOptions", Dword(100)}, {"SortingOptions", std::move(sorting)}}));
  const auto record = OperationFactory(Factory()).Create({UpdatePattern(), options});
  EXPECT_EQ(Dump(Mek::Util::GetExistingProperty(*record, "Options").GetValue()), Dump(*options));
}

TEST(OperationFactoryTest, TwoRecordsOfOneSpecDifferOnlyInTheirId) {
  const OperationFactory factory(Factory());
  const ViewSpec spec{UpdatePattern(), Shared(Composite({{"LimitOptions", Dword(7)}}))};
  const auto first = factory.Create(spec);
  const auto second = factory.Create(spec);
  EXPECT_EQ(DumpWithoutId(*first), DumpWithoutId(*second));
  EXPECT_NE(Dump(Mek::Util::GetExistingProperty(*first, "ID").GetValue()),
            Dump(Mek::Util::GetExistingProperty(*second, "ID").GetValue()));
}

TEST(OperationFactoryTest, SpecWithoutPatternIsRefusedRatherThanDeletingEverything) {
  try {
    OperationFactory(Factory()).Create({nullptr, nullptr});
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Bu);
  }
}

}  // namespace
}  // namespace Zar::Operation
