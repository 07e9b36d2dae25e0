// Tests of the registry of construction functions by type name.
#include "enterprise/common/mek/construction_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_printer.h"

namespace Mek {
namespace {

// The builder comes in already inside the composite and is returned at that same level, since End
// closes only the trait. The caller then closes the composite itself.
Util::FluentUnitBuilder DeclareFirst(Util::FluentUnitBuilder builder) {
  return builder.Trait("Is").String(u"First").End();
}

Util::FluentUnitBuilder DeclareSecond(Util::FluentUnitBuilder builder) {
  return builder.Trait("Is").String(u"Second").End().Property("F").DWord(0).End();
}

// Keys come out in the map's own order, converted to UTF-8 so that they can be compared with plain
// strings and printed by the test framework.
std::vector<std::string> Names(const ConstructionFunctionMap& map) {
  std::vector<std::string> names;
  for (const auto& entry : map) names.push_back(Common::Utf16ToUtf8String(entry.first.c_str()));
  return names;
}

// Runs first in the program (tests run in the order of the file), before any registration.
TEST(ConstructionRegistryTest, EmptyBeforeAnyRegistration) {
  // The registry is shared by the whole program and these tests do not undo their registrations,
  // so a shuffled run could fail this check.
  EXPECT_TRUE(GetConstructionFunctions().empty());
}

TEST(ConstructionRegistryTest, NameRegisteredAgainKeepsOneEntryWithTheLastFunction) {
  RegisterConstructionFunction(u"Twice", &DeclareFirst);
  // The second registration must replace the function under "Twice", not be ignored and not add an
  // entry. DeclareSecond also declares "F", so the printed unit below shows which function ran.
  RegisterConstructionFunction(u"Twice", &DeclareSecond);
  const ConstructionFunctionMap functions = GetConstructionFunctions();
  ASSERT_EQ(functions.count(u"Twice"), 1u);
  const ConstructionFunction function = functions.at(u"Twice");
  EXPECT_EQ(function, &DeclareSecond);

  // The default unit of the type, as the command layer makes it.
  const auto unit =
      function(Util::MakeUnitBuilder(*GetInMemoryUnitFactory()).Composite()).End().GetUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(Util::PrintUnit(*unit),
            u" Root (Composite)\n"
            u"   [Is (Common::String) = Second]\n"
            u"   F (j) = 0\n");
}

TEST(ConstructionRegistryTest, TypesOrderByTheirUtf16CodeUnitsNotByRegistration) {
  // The list is deliberately not in its sorted order, and "Update" is a prefix of
  // "UpdateIdentity". The bytes C3 A9 are the UTF-8 form of U+00E9.
  const std::vector<std::string> registered = {
      "AutoUpdate::Dto::UpdateIdentity", "AutoUpdate::Dto::Update", "AutoUpdate::Dto::Options",
      "AutoUpdate::Dto::Empty",          "Configuration::Option",   "Configuration::OptionSet",
      "Configuration::Filter",           "Configuration::option",   "Configuration::Optio\xC3\xA9"};
  for (const std::string& name : registered) {
    RegisterConstructionFunction(Common::StringFromUtf8(name.c_str()), &DeclareFirst);
  }
  const std::set<std::string> mine(registered.begin(), registered.end());
  std::vector<std::string> order;
  // Other tests leave names such as "Twice" in the registry, so only the names registered here are
  // kept; their relative order is unaffected. U+00E9 sorts after 'n' (0x6E), which puts that name
  // behind "OptionSet", but its capital 'O' still puts it before "option".
  for (const std::string& name : Names(GetConstructionFunctions())) {
    if (mine.count(name)) order.push_back(name);
  }
  // Upper case (below 0x61) before lower case, and U+00E9 after both.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "AutoUpdate::Dto::Empty", "AutoUpdate::Dto::Options",
                       "AutoUpdate::Dto::Update", "AutoUpdate::Dto::UpdateIdentity",
                       "Configuration::Filter", "Configuration::Option", "Configuration::OptionSet",
                       "Configuration::Optio\xC3\xA9", "Configuration::option"}));
}

TEST(ConstructionRegistryTest, CopyTakenEarlierLacksLaterRegistrations) {
  const ConstructionFunctionMap before = GetConstructionFunctions();
  // `before` is a map of its own, so the new entry must appear only in a map fetched afterwards.
  RegisterConstructionFunction(u"Later", &DeclareFirst);
  EXPECT_EQ(before.count(u"Later"), 0u);
  EXPECT_EQ(GetConstructionFunctions().count(u"Later"), 1u);
}

}  // namespace
}  // namespace Mek
