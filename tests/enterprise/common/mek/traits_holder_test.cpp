// Tests of the in-memory trait set: its order, dropped equivalents, named walks, removal.
#include "enterprise/common/mek/traits_holder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/name_text_order.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/random_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

// Builds trait sets on in-memory units and checks what their walks, removals and failed adds leave
// behind. Fixed tables spell out the expected order as text, while a final test feeds generated
// sequences and checks the order with the comparison functions themselves. Units under test come
// from this factory. The generated values come from the separate test factory and are copied over
// before they are added.
const Construction::UnitFactory& Factory() { return *GetInMemoryUnitFactory(); }

// A trait to add: its name and a string value, or nil when the value is null.
struct TraitSpec {
  const char* name;
  const char16_t* value;
};

// Adds the traits in the order given, so a caller can hand them in unsorted and see what order the
// set gives them. The carrier is a nil unit, which has no content of its own beside the traits.
UnitPtr WithTraits(const std::vector<TraitSpec>& traits) {
  UnitPtr unit = Factory().CreateNil();
  for (const TraitSpec& trait : traits) {
    AddTrait(Factory(), *unit, Name(std::string(trait.name)),
             trait.value ? Factory().CreateString(trait.value) : Factory().CreateNil());
  }
  return unit;
}

// Names compare by character code, not alphabetically: "B" comes before "a", and "ID" before "Is"
// because 'D' is less than 's'. Under one name a nil value comes before a string, so adding Is=A,
// ID=Z and a nil Is walks as ID=Z, Is, Is=A.
TEST(TraitsHolder, KeepsNameThenValueOrderAndDropsEquivalentTraits) {
  const struct {
    std::vector<TraitSpec> adds;
    // The expected texts: a trait with a nil value shows as its name alone, one with a string as
    // name=value.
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

// Equivalence looks at the traits of a value too. Both values are the string A, but one carries
// Mark, so neither add is dropped. The texts leave Mark out, which is why the same text is
// expected twice.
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
  // "I" and "It" share letters with "Is" and sort on either side of it, so a walk that matched by
  // prefix or ran past the end of the name would collect D or C.
  UnitPtr unit = WithTraits({{"Is", u"B"}, {"It", u"C"}, {"Is", u"A"}, {"I", u"D"}});
  Strings seen;
  bool stop = false;
  auto collect = [&](const View::Trait& trait) {
    seen.push_back(Build::Text(trait.GetValue()));
    // Returning true ends the walk. The lambda reads stop by reference, so the same processor
    // serves the full walk and the one cut short after its first trait.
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
  // Removing a name that is no longer there, or removing from a unit that never had a trait,
  // counts zero and raises nothing.
  EXPECT_EQ(unit->GetTraits().Remove("Is"), 0U);
  EXPECT_EQ(Factory().CreateNil()->GetTraits().Remove("Is"), 0U);
}

TEST(TraitsHolder, NullTraitRaisesAndLeavesTheSet) {
  UnitPtr unit = WithTraits({{"a", nullptr}});
  // Serves both as the file the error must name and as the seed of its line tag. The expected
  // line, 109, is a line of the source that raises the error, so moving that code means changing
  // both uses of the number here.
  constexpr char kFile[] = "enterprise/common/mek/traits_holder";
  Build::ExpectModuleError(
      [&] { unit->GetTraits().Add(nullptr); },
      {0xFA000B, kFile, "Add", 109, Common::Detail::FileLineTagBase(kFile) + 109});
  EXPECT_EQ(TraitTexts(*unit), (Strings{"a"}));
}

// The traits added to one set: names with values of the test factory, which the set gets
// as in-memory copies.
using Adds = std::vector<std::pair<const char*, UnitPtr>>;

std::vector<Adds> AddSequences() {
  std::vector<Adds> sequences;
  // Values that an order by one-sided names alone puts in a cycle: {b} after {a, c} after
  // {c} after {b}.
  Adds cycle;
  cycle.emplace_back("Is", Test::Composite({{"b", Test::Nil()}}));
  cycle.emplace_back("Is", Test::Composite({{"a", Test::Nil()}, {"c", Test::Nil()}}));
  cycle.emplace_back("Is", Test::Composite({{"c", Test::Nil()}}));
  // Repeats the second value, so four adds must leave three traits.
  cycle.emplace_back("Is", Test::Composite({{"a", Test::Nil()}, {"c", Test::Nil()}}));
  sequences.push_back(std::move(cycle));
  // Eight random adds, mostly of one name; the last three repeat the first three values.
  for (std::uint32_t set = 0; set < 300; ++set) {
    Adds adds;
    for (std::uint32_t add = 0; add < 8; ++add) {
      // The index add % 5 gives adds 5, 6 and 7 the values of adds 0, 1 and 2, under the same name
      // "A". In set 1 the indexes run 8 to 12, then 8, 9, 10 again. The step of 8 between sets
      // keeps their indexes apart.
      adds.emplace_back(add == 3 ? "B" : "A", Test::RandomUnit(Test::Factory(), set * 8 + add % 5));
    }
    sequences.push_back(std::move(adds));
  }
  return sequences;
}

// Whatever is added, a set holds exactly one trait for each distinct name and value added,
// and its traits are strictly ordered by name, then by value.
TEST(TraitsHolder, RandomAddsKeepOneTraitPerDistinctTraitInStrictOrder) {
  const std::vector<Adds> sequences = AddSequences();
  for (std::size_t sequence = 0; sequence < sequences.size(); ++sequence) {
    const Adds& adds = sequences[sequence];
    UnitPtr unit = Factory().CreateNil();
    for (const auto& [name, value] : adds) {
      // The set receives a copy, so the value in adds stays available for the comparisons below.
      AddTrait(Factory(), *unit, Name(std::string(name)), Util::CopyUnit(*value, Factory()));
    }
    std::vector<const View::Trait*> held;
    auto collect = [&held](const View::Trait& trait) {
      // Keeps the address of the trait in the set, not a copy, so the unit must stay alive and
      // unchanged while held is in use.
      held.push_back(&trait);
      return false;
    };
    auto processor = MakeItemProcessor<const View::Trait>(collect);
    unit->GetTraits().ForEach(processor);

    const std::string where = "sequence " + std::to_string(sequence);
    // Compares each trait with the one before it. Equal neighbours fail as well, since neither the
    // name nor the value would be less.
    for (std::size_t i = 1; i < held.size(); ++i) {
      const int names =
          Detail::CompareNameTexts(held[i - 1]->GetName().GetText(), held[i]->GetName().GetText());
      ASSERT_TRUE(names < 0 ||
                  (names == 0 && Util::Less(held[i - 1]->GetValue(), held[i]->GetValue())))
          << where << ", trait " << i;
    }
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < adds.size(); ++i) {
      const auto& [name, value] = adds[i];
      std::size_t equals = 0;
      for (const View::Trait* trait : held) {
        // Each match adds one. A sum of zero would mean the add was lost, and two that an
        // equivalent was kept twice.
        equals += Detail::CompareNameTexts(trait->GetName().GetText(), name) == 0 &&
                  Util::AreUnitsEqual(trait->GetValue(), *value);
      }
      ASSERT_EQ(equals, 1U) << where << ", add " << i;
      bool repeated = false;
      for (std::size_t j = 0; j < i; ++j) {
        repeated = repeated || (Detail::CompareNameTexts(adds[j].first, name) == 0 &&
                                Util::AreUnitsEqual(*adds[j].second, *value));
      }
      // Counts an add only when no earlier one equals it in name and value.
      distinct += !repeated;
    }
    // The loop above shows that every add is held once. Equal sizes then rule out a held trait
    // that no add accounts for.
    EXPECT_EQ(held.size(), distinct) << where;
  }
}

}  // namespace
}  // namespace Mek
