// Tests of the configuration vocabulary's plain types.
#include "enterprise/common/configuration/option.h"

#include <gtest/gtest.h>

#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_printer.h"

namespace {

// Checks the default units of Option, OptionSet and Filter from several sides: by the printed text
// of the unit, against the unit that a registered construction function builds, and by the
// identity of the shared default instance. Units are mostly compared through their printed dump,
// so a failure shows the two trees. The objects are built on the in-memory factory, except in the
// last test, which passes no factory in order to get the error.
std::string Dump(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

const Mek::Construction::UnitFactory* Memory() { return Mek::GetInMemoryUnitFactory(); }

TEST(OptionTypesTest, DefaultUnitsCarryTheirTypeAndEmptyArraysMarkedNil) {
  EXPECT_EQ(Dump(Configuration::Option(Memory()).Branch()),
            " Root (Composite)\n"
            "   [Is (Common::String) = Configuration::Option]\n");
  EXPECT_EQ(Dump(Configuration::OptionSet(Memory()).Branch()),
            " Root (Composite)\n"
            "   [Is (Common::String) = Configuration::OptionSet]\n"
            "   Values (Array)\n"
            "     [Nil (NIL)]\n");
  EXPECT_EQ(Dump(Configuration::Filter(Memory()).Branch()),
            " Root (Composite)\n"
            "   [Is (Common::String) = Configuration::Filter]\n"
            "   IncludeClasses (Array)\n"
            "     [Nil (NIL)]\n"
            "   IncludeDomains (Array)\n"
            "     [Nil (NIL)]\n");
}

TEST(OptionTypesTest, ARegisteredFunctionInsideAnOpenCompositeGivesTheConstructorsUnit) {
  const Mek::ConstructionFunctionMap functions = Mek::GetConstructionFunctions();
  // Each case owns its expected unit, because the object that exported it is a temporary that is
  // gone once its initializer ends.
  const struct {
    const char16_t* type;
    std::unique_ptr<Mek::Construction::Unit> made;
  } cases[] = {
      {u"Configuration::Option", Configuration::Option(Memory()).ExportUnit()},
      {u"Configuration::OptionSet", Configuration::OptionSet(Memory()).ExportUnit()},
      {u"Configuration::Filter", Configuration::Filter(Memory()).ExportUnit()},
  };
  for (const auto& c : cases) {
    const auto found = functions.find(c.type);
    // This has to be an ASSERT, since the next statement dereferences the iterator.
    ASSERT_NE(found, functions.end()) << Common::Utf16ToUtf8String(c.type);
    // The function is handed a builder that already stands inside an open composite and fills that
    // composite. End() closes it before GetUnit() gives out the result.
    const std::unique_ptr<Mek::Construction::Unit> built =
        found->second(Mek::Util::MakeUnitBuilder(*Memory()).Composite()).End().GetUnit();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(Dump(*built), Dump(*c.made)) << Common::Utf16ToUtf8String(c.type);
  }
}

TEST(OptionTypesTest, DefaultValueOfTwoObjectsIsTheOneDefaultInstance) {
  const Configuration::Option a(Memory());
  const Configuration::Option b(Memory());
  // Addresses are compared, not contents: equal but separate defaults would fail here.
  EXPECT_EQ(&a.DefaultValue(), &b.DefaultValue());
  EXPECT_EQ(&a.DefaultValue(), &Configuration::Option::Default());
  // A result of 0 means equal, so a freshly constructed object holds the same content as the
  // default instance.
  EXPECT_EQ(Mek::Util::Compare(a.DefaultValue(), a.Branch()), 0);

  const Configuration::Filter c(Memory());
  const Configuration::Filter d(Memory());
  EXPECT_EQ(&c.DefaultValue(), &d.DefaultValue());
  const Configuration::OptionSet e(Memory());
  const Configuration::OptionSet f(Memory());
  EXPECT_EQ(&e.DefaultValue(), &f.DefaultValue());
  EXPECT_EQ(Mek::Util::Compare(e.DefaultValue(), e.Branch()), 0);
}

TEST(OptionTypesTest, WithoutAFactoryTheConstructorThrowsTheMissingFactoryError) {
  try {
    Configuration::Filter filter(nullptr);
    // Reached only when the constructor returns normally. FAIL records the failure and leaves the
    // test without throwing, so the handler below does not see it.
    FAIL() << "no failure";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
  }
}

}  // namespace
