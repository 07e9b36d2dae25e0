// Tests of the in-memory trait set: its order, dropped equivalents, named walks, removal.
#include "enterprise/common/mek/traits_holder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

const Construction::UnitFactory& Factory() { return *GetInMemoryUnitFactory(); }

// A trait to add: its name and a string value, or nil when the value is null.
struct TraitSpec {
  const char* name;
  const char16_t* value;
};

UnitPtr WithTraits(const std::vector<TraitSpec>& traits) {
  UnitPtr unit = Factory().CreateNil();
  for (const TraitSpec& trait : traits) {
    AddTrait(Factory(), *unit, Name(std::string(trait.name)),
             trait.value ? Factory().CreateString(trait.value) : Factory().CreateNil());
  }
  return unit;
}

TEST(TraitsHolder, KeepsNameThenValueOrderAndDropsEquivalentTraits) {
  const struct {
    std::vector<TraitSpec> adds;
    Strings walk;
  } cases[] = {
      {{{"b", nullptr}, {"a", nullptr}, {"c", nullptr}}, {"a", "b", "c"}},
      {{{"a", nullptr}, {"B", nullptr}}, {"B", "a"}},
      {{{"Nil", nullptr}, {"Nil", nullptr}}, {"Nil"}},
      {{{"Is", u"B"}, {"Is", u"A"}}, {"Is=A", "Is=B"}},
      {{{"Is", u"A"}, {"Is", u"B"}, {"Is", u"A"}}, {"Is=A", "Is=B"}},
      {{{"Is", u"A"}, {"ID", u"Z"}, {"Is", nullptr}}, {"ID=Z", "Is", "Is=A"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraitTexts(*WithTraits(c.adds)), c.walk) << "first add " << c.adds[0].name;
  }
}

TEST(TraitsHolder, KeepsEqualValuesThatCarryDifferentTraits) {
  UnitPtr unit = Factory().CreateNil();
  UnitPtr plain = Factory().CreateString(u"A");
  UnitPtr marked = Factory().CreateString(u"A");
  AddTrait(Factory(), *marked, "Mark", Factory().CreateNil());
  AddTrait(Factory(), *unit, "Is", std::move(marked));
  AddTrait(Factory(), *unit, "Is", std::move(plain));
  EXPECT_EQ(TraitTexts(*unit), (Strings{"Is=A", "Is=A"}));
}

TEST(TraitsHolder, ForEachNamedHandsOnlyThatNameInValueOrderUntilStopped) {
  UnitPtr unit = WithTraits({{"Is", u"B"}, {"It", u"C"}, {"Is", u"A"}, {"I", u"D"}});
  Strings seen;
  bool stop = false;
  auto collect = [&](const View::Trait& trait) {
    seen.push_back(Build::Text(trait.GetValue()));
    return stop;
  };
  auto processor = MakeItemProcessor<const View::Trait>(collect);
  unit->GetTraits().ForEachNamed(Name(std::string("Is")), processor);
  EXPECT_EQ(seen, (Strings{"A", "B"}));

  seen.clear();
  stop = true;
  unit->GetTraits().ForEachNamed("Is", processor);
  EXPECT_EQ(seen, (Strings{"A"}));
}

TEST(TraitsHolder, RemoveDestroysEveryTraitOfTheNameAndCountsThem) {
  UnitPtr unit = WithTraits({{"Is", u"A"}, {"a", nullptr}, {"Is", u"B"}});
  EXPECT_EQ(unit->GetTraits().Remove("Is"), 2U);
  EXPECT_EQ(TraitTexts(*unit), (Strings{"a"}));
  EXPECT_EQ(unit->GetTraits().Remove("Is"), 0U);
  EXPECT_EQ(Factory().CreateNil()->GetTraits().Remove("Is"), 0U);
}

TEST(TraitsHolder, NullTraitRaisesAndLeavesTheSet) {
  UnitPtr unit = WithTraits({{"a", nullptr}});
  constexpr char kFile[] = "enterprise/common/mek/traits_holder";
  Build::ExpectModuleError(
      [&] { unit->GetTraits().Add(nullptr); },
      {0xFA000B, kFile, "Add", 109, Common::Detail::FileLineTagBase(kFile) + 109});
  EXPECT_EQ(TraitTexts(*unit), (Strings{"a"}));
}

}  // namespace
}  // namespace Mek
