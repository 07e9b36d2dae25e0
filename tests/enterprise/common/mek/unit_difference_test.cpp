// Tests of the difference of two units: its exact shapes, its reading rules and its limits.
#include "enterprise/common/mek/unit_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_kind.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/diff_reader.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/memory_builders.h"
#include "tests/enterprise/common/mek/random_units.h"
#include "tests/enterprise/common/mek/recording_factory.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using Construction::UnitFactory;
using namespace Build;
using Test::RecordingFactory;

// A one-line text of a unit: kinds and values, items and properties in order, and traits
// sorted as texts (the format gives their order no meaning); a marker is its name alone.
std::string Describe(const View::Unit* unit) {
  // MakeDiff returns a null pointer for equal units, so null gets a text of its own and the tables
  // can expect "null" like any other result.
  if (!unit) return "null";
  // Kinds without an override here fall through to the base visitor and leave the text empty. The
  // using-declaration keeps the base overloads visible, which the overrides would otherwise hide.
  struct Reader final : View::NullVisitor {
    using NullVisitor::Visit;
    std::string text;
    void Visit(const View::NilValue&) override { text = "nil"; }
    void Visit(const View::ScalarValue<bool>& value) override {
      text = value.Get() ? "boolean true" : "boolean false";
    }
    void Visit(const View::ScalarValue<std::uint32_t>& value) override {
      text = "dword " + std::to_string(value.Get());
    }
    void Visit(const View::ScalarValue<std::uint64_t>& value) override {
      text = "qword " + std::to_string(value.Get());
    }
    void Visit(const View::ScalarValue<double>& value) override {
      std::ostringstream out;
      // How a stream prints a NaN depends on the platform and on its sign, so a fixed word keeps
      // the expected texts stable.
      if (std::isnan(value.Get())) {
        out << "nan";
      } else {
        // The stream's default precision is six significant digits, so doubles that lie very close
        // together can give the same text.
        out << value.Get();
      }
      text = "double " + out.str();
    }
    void Visit(const View::ComplexValue<Blob>& value) override {
      text = "blob";
      for (unsigned char byte : value.Get()) text += " " + std::to_string(byte);
    }
    void Visit(const View::ComplexValue<Common::String>& value) override {
      text = "string '" + Ascii(value.Get()) + "'";
    }
    void Visit(const View::ComplexValue<Common::Error>& value) override {
      char code[16];
      // Only the code of the error itself is written, not its causes. Two errors that differ only
      // in a cause therefore give the same text, and the table tells them apart by whether there
      // is a difference at all.
      std::snprintf(code, sizeof code, "%X", value.Get().GetCode());
      text = std::string("error ") + code;
    }
    void Visit(const View::ArrayValue& value) override {
      std::vector<std::string> items;
      auto collect = [&items](const View::Unit& item) {
        // Items are described by the same function, so nested units and their traits appear in
        // full. Returning false lets the walk go on to the next item.
        items.push_back(Describe(&item));
        return false;
      };
      auto processor = MakeItemProcessor<const View::Unit>(collect);
      value.ForEach(processor);
      text = "array[";
      for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
      text += "]";
    }
    void Visit(const View::CompositeValue& value) override {
      std::vector<std::string> properties;
      auto collect = [&properties](const View::Property& property) {
        properties.push_back(std::string(property.GetName().GetText()) + ": " +
                             Describe(&property.GetValue()));
        return false;
      };
      auto processor = MakeItemProcessor<const View::Property>(collect);
      value.ForEach(processor);
      text = "composite{";
      for (std::size_t i = 0; i < properties.size(); ++i) {
        text += (i ? ", " : "") + properties[i];
      }
      text += "}";
    }
  } reader;
  unit->Accept(reader);
  // Every override above writes at least one word, so an empty text means that none of them ran,
  // and the name of the kind stands in.
  if (reader.text.empty()) reader.text = Ascii(GetValueKindName(GetValueTypeIndex(*unit)));

  std::vector<std::string> traits;
  auto collect = [&traits](const View::Trait& trait) {
    const View::Unit& value = trait.GetValue();
    // A nil without traits adds nothing to the name, so such a trait is shown as M instead of
    // M=nil. A nil that has traits is written out, since they would be lost otherwise.
    const bool marker = GetValueTypeIndex(value) == kNil && !HasTraits(value);
    traits.push_back(std::string(trait.GetName().GetText()) +
                     (marker ? "" : "=" + Describe(&value)));
    return false;
  };
  auto processor = MakeItemProcessor<const View::Trait>(collect);
  unit->GetTraits().ForEach(processor);
  std::sort(traits.begin(), traits.end());
  if (traits.empty()) return reader.text;
  std::string text = reader.text + " [";
  for (std::size_t i = 0; i < traits.size(); ++i) text += (i ? ", " : "") + traits[i];
  return text + "]";
}

// The texts of the two entries of a trait change.
const std::string kRemovedOne =
    "composite{NewValue: nil [Removed], PreviousValue: dword 1} [FullDiff]";
// In the expected texts this entry stands before kRemovedOne because the traits are sorted as
// texts: both begin with "composite{NewValue: ", and then "dword" sorts before "nil".
const std::string kAddedTwo = "composite{NewValue: dword 2, PreviousValue: nil [Added]} [FullDiff]";

// The outer code is the same for every cause, so two of these errors can only differ in the error
// below the top.
Common::Error ErrorWithCause(std::uint32_t cause) {
  Common::Error error(0xFA000A, ERROR_LOCATION);
  error.AddSubError(Common::Error(cause, ERROR_LOCATION));
  return error;
}

// Only the version varies. The difference of two records must therefore name Version and leave out
// the other properties and the trait "Is".
UnitPtr Record(const char16_t* version) {
  return With(
      Comp(Prop{"BuildUrl", Str(u"http://x")}, Prop{"OS", Dw(1)}, Prop{"Version", Str(version)}),
      "Is", Str(u"AutoUpdate::Dto::Update"));
}

// The units are given as functions, so each side is built anew. A case that expects "null" then
// has two separate objects that must be found equal by their contents.
struct DiffCase {
  const char* name;
  std::function<UnitPtr()> oldUnit;
  std::function<UnitPtr()> newUnit;
  std::string expected;
};

TEST(UnitDifferenceTest, MakeDiff_GivesTheExactShapeOfEachChange) {
  // A changed value is given as the new value, and a changed trait as one entry for the old value
  // and one for the new. If only traits changed, an empty composite marked TraitsOnlyDiff carries
  // the entries. An array whose items or size changed is copied whole with its traits as they are,
  // but one that replaces another kind, or has equal items, gets trait entries.
  const DiffCase cases[] = {
      {"equal records", [] { return Record(u"1"); }, [] { return Record(u"1"); }, "null"},
      {"nil and nil", Nil, Nil, "null"},
      {"dword 5 to 6", [] { return Dw(5); }, [] { return Dw(6); }, "dword 6"},
      {"dword to string", [] { return Dw(5); }, [] { return Str(u"five"); }, "string 'five'"},
      {"NaN and NaN", [] { return Dbl(NAN); }, [] { return Dbl(NAN); }, "double nan"},
      {"0.0 and -0.0", [] { return Dbl(0.0); }, [] { return Dbl(-0.0); }, "null"},
      {"strings differing in case", [] { return Str(u"ab"); }, [] { return Str(u"aB"); },
       "string 'aB'"},
      {"two empty strings", [] { return Str(u""); }, [] { return Str(u""); }, "null"},
      {"blobs",
       [] {
         return F().CreateBlob({1, 2});
       },
       [] {
         // Only the second byte differs, yet the difference holds the whole new blob.
         return F().CreateBlob({1, 3});
       },
       "blob 1 3"},
      {"errors whose causes differ", [] { return F().CreateError(ErrorWithCause(0x40011)); },
       [] { return F().CreateError(ErrorWithCause(0x40004)); }, "error FA000A"},
      {"errors that compare equal", [] { return F().CreateError(ErrorWithCause(0x40011)); },
       [] { return F().CreateError(ErrorWithCause(0x40011)); }, "null"},
      {"nil to a composite with traits", Nil,
       [] {
         // The composite replaces a nil and is copied whole, so "a" gets no mark of its own. The
         // trait "Is" is still compared with the old unit, which has none, and so becomes an entry
         // with an added previous value.
         return With(Comp(Prop{"a", Dw(1)}), "Is", Str(u"Rec"));
       },
       "composite{a: dword 1} [Is=composite{NewValue: string 'Rec', PreviousValue: nil [Added]} "
       "[FullDiff]]"},
      {"arrays differing in one item's trait",
       [] { return With(Arr(Dw(1), Dw(2)), "T", Str(u"x")); },
       [] { return With(Arr(Dw(1), With(Dw(2), "M")), "T", Str(u"y")); },
       "array[dword 1, dword 2 [M]] [FixedTraitedFullCopy, FullElementCopy, T=string 'y']"},
      {"arrays of different sizes", [] { return Arr(Dw(1)); }, [] { return Arr(Dw(1), Dw(1)); },
       "array[dword 1, dword 1] [FixedTraitedFullCopy, FullElementCopy]"},
      {"equal arrays whose traits differ", [] { return With(Arr(Dw(7)), "T", Dw(1)); },
       [] { return With(Arr(Dw(7)), "T", Dw(2)); },
       "composite{} [T=" + kAddedTwo + ", T=" + kRemovedOne + ", TraitsOnlyDiff]"},
      {"an array replacing a dword", [] { return With(Dw(1), "T", Dw(1)); },
       [] { return With(Arr(Dw(1)), "T", Dw(2)); },
       "array[dword 1] [T=" + kAddedTwo + ", T=" + kRemovedOne + "]"},
      {"a trait A from 1 to 2", [] { return With(Dw(9), "A", Dw(1)); },
       [] { return With(Dw(9), "A", Dw(2)); },
       "composite{} [A=" + kAddedTwo + ", A=" + kRemovedOne + ", TraitsOnlyDiff]"},
      {"a changed scalar gaining a trait", [] { return Dw(1); },
       [] { return With(Dw(2), "A", Dw(2)); }, "dword 2 [A=" + kAddedTwo + "]"},
      {"A = 1 and A = 2 against A = 1", [] { return With(With(Dw(9), "A", Dw(1)), "A", Dw(2)); },
       [] { return With(Dw(9), "A", Dw(1)); },
       "composite{} [A=composite{NewValue: nil [Removed], PreviousValue: dword 2} [FullDiff], "
       "TraitsOnlyDiff]"},
      {"{a: 1, b: 2} against {b: 3, c: 4}",
       [] {
         return Comp(Prop{"a", Dw(1)}, Prop{"b", Dw(2)});
       },
       [] {
         // Property a is only in the old unit and becomes a nil marked Removed. Property b is in
         // both and changes from 2 to 3, so it holds the plain new value. Property c is only in
         // the new unit and is marked Added.
         return Comp(Prop{"b", Dw(3)}, Prop{"c", Dw(4)});
       },
       "composite{a: nil [Removed], b: dword 3, c: dword 4 [Added]}"},
      {"an unchanged property is never named",
       [] {
         return Comp(Prop{"a", Dw(1)}, Prop{"b", Comp(Prop{"x", Dw(1)})});
       },
       [] {
         return Comp(Prop{"a", Dw(2)}, Prop{"b", Comp(Prop{"x", Dw(1)})});
       },
       "composite{a: dword 2}"},
      {"a nested trait change",
       [] {
         return Comp(Prop{"p", Comp(Prop{"q", With(Dw(5), "A", Dw(1))})});
       },
       [] {
         // The dword 5 is the same on both sides and only its trait changed. The composites p and
         // q appear just as the path to that place, without marks.
         return Comp(Prop{"p", Comp(Prop{"q", With(Dw(5), "A", Dw(2))})});
       },
       "composite{p: composite{q: composite{} [A=" + kAddedTwo + ", A=" + kRemovedOne +
           ", TraitsOnlyDiff]}}"},
      {"two records differing in one string field", [] { return Record(u"1"); },
       [] { return Record(u"2"); }, "composite{Version: string '2'}"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitPtr oldUnit = c.oldUnit();
    const UnitPtr newUnit = c.newUnit();
    // The temporary difference lives until the end of this full expression, so the raw pointer
    // given to Describe stays valid while it is read.
    EXPECT_EQ(Describe(MakeDiff(*oldUnit, *newUnit, F()).get()), c.expected);
  }
}

TEST(UnitDifferenceTest, MakeDiff_OfAUnitAndItselfIsNullEvenWithANaNInside) {
  // Two separate NaNs count as a change, as the table above shows. Null is possible here only
  // because both arguments are the same object.
  const UnitPtr unit = Comp(Prop{"x", Dbl(NAN)}, Prop{"y", With(Arr(Dbl(NAN)), "T", Dbl(NAN))});
  EXPECT_EQ(MakeDiff(*unit, *unit, F()), nullptr);
}

// Every pair of kinds, the values of each kind alike on both sides.
TEST(UnitDifferenceTest, DiffValues_CopiesTheNewValueForEveryPairOfDifferentKinds) {
  const std::vector<UnitPtr> olds = Mek::Test::OneOfEachKind();
  // A second list is built so that equal kinds are compared as separate objects. The positions
  // also serve as kind indexes in the trace text, so the list has to be in the order of those
  // indexes.
  const std::vector<UnitPtr> news = Mek::Test::OneOfEachKind();
  for (std::size_t o = 0; o < olds.size(); ++o) {
    for (std::size_t n = 0; n < news.size(); ++n) {
      SCOPED_TRACE(Ascii(GetValueKindName(o)) + " to " + Ascii(GetValueKindName(n)));
      const UnitPtr diff = MakeDiff(*olds[o], *news[n], F());
      if (o == n) {
        EXPECT_EQ(diff, nullptr);
      } else {
        ASSERT_NE(diff, nullptr);
        // A change of kind must give the new value itself, without any marker trait, or the
        // difference would not equal the new unit.
        EXPECT_TRUE(AreUnitsEqual(*diff, *news[n])) << Describe(diff.get());
      }
    }
  }
}

TEST(UnitDifferenceTest, MakePackedDiff_MarksTheDifferenceOrTheEmptyDifference) {
  const UnitPtr first = Record(u"1");
  const UnitPtr same = Record(u"1");
  const UnitPtr second = Record(u"2");
  // Where MakeDiff gives null, the packed form still gives a unit: the nil of an empty difference,
  // with PackedDiff added to it.
  EXPECT_EQ(Describe(MakePackedDiff(*first, *same, F()).get()), "nil [EmptyDiff, PackedDiff]");
  EXPECT_EQ(Describe(MakePackedDiff(*first, *second, F()).get()),
            "composite{Version: string '2'} [PackedDiff]");
  EXPECT_EQ(Describe(MakeEmptyDiff(F()).get()), "nil [EmptyDiff]");
}

// Every unit of a tree: items, property values and trait values, depth first.
void ForEachUnit(const View::Unit& unit, const std::function<void(const View::Unit&)>& visit);

// The bits of every NaN of a tree, in the walk's order.
std::vector<std::uint64_t> NaNBitsOf(const View::Unit& unit) {
  std::vector<std::uint64_t> bits;
  ForEachUnit(unit, [&bits](const View::Unit& each) {
    // The fallback 0.0 is not a NaN, so a unit that yields no double adds nothing to the list.
    const double value = GetUnitValueOr<double>(each, 0.0);
    if (!std::isnan(value)) return;
    std::uint64_t pattern;
    // Copying the bytes is a well-defined way to read the pattern, and it keeps the sign and
    // payload that a comparison of doubles cannot show.
    std::memcpy(&pattern, &value, sizeof pattern);
    bits.push_back(pattern);
  });
  return bits;
}

// The same tree: equal in the model's order, which takes NaN for NaN, and with the same NaNs
// bit for bit. Equality would refuse every NaN, however well it was carried over.
bool AreSameUnits(const View::Unit& left, const View::Unit& right) {
  return Compare(left, right) == 0 && NaNBitsOf(left) == NaNBitsOf(right);
}

TEST(UnitDifferenceTest, ReadingRules_RebuildTheNewUnitFromTheOldOneAndThePackedDifference) {
  constexpr std::uint32_t kSeeds = 64;
  // Each pass covers 64 * 64 = 4096 ordered pairs, including those where both seeds are the same.
  for (const bool specialDoubles : {false, true}) {
    SCOPED_TRACE(specialDoubles ? "with NaNs, infinities and subnormals" : "plain doubles");
    int differing = 0;
    for (std::uint32_t a = 0; a < kSeeds; ++a) {
      const UnitPtr oldUnit = Mek::Test::RandomUnit(F(), a, specialDoubles);
      for (std::uint32_t b = 0; b < kSeeds; ++b) {
        SCOPED_TRACE("seeds " + std::to_string(a) + " and " + std::to_string(b));
        // The new unit is built again for each pair, so the two sides are separate objects even
        // when the seeds match.
        const UnitPtr newUnit = Mek::Test::RandomUnit(F(), b, specialDoubles);
        // The expectation comes from equality and not from a == b, because two units of the same
        // seed are unequal once they contain a NaN.
        const bool equal = AreUnitsEqual(*oldUnit, *newUnit);
        ASSERT_EQ(MakeDiff(*oldUnit, *newUnit, F()) == nullptr, equal);
        differing += !equal;
        const UnitPtr packed = MakePackedDiff(*oldUnit, *newUnit, F());
        // The reader gets the old unit and the packed difference but not the new unit, so whatever
        // the difference fails to carry shows up in the comparison below.
        const UnitPtr rebuilt = Mek::Test::ReadPackedDiff(*oldUnit, *packed, F());
        ASSERT_TRUE(AreSameUnits(*rebuilt, *newUnit))
            << "old " << Describe(oldUnit.get()) << "\nnew " << Describe(newUnit.get()) << "\ndiff "
            << Describe(packed.get()) << "\nread " << Describe(rebuilt.get());
      }
    }
    // Most pairs differ, many of them only below the top.
    EXPECT_GT(differing, 3000);
  }
}

// Every unit of a tree: items, property values and trait values, depth first.
void ForEachUnit(const View::Unit& unit, const std::function<void(const View::Unit&)>& visit) {
  // The unit itself comes first, then its trait values, then its items or property values, each
  // with everything below it. NaNBitsOf depends on this fixed order when the lists of two trees
  // are compared.
  visit(unit);
  auto trait = [&](const View::Trait& t) {
    ForEachUnit(t.GetValue(), visit);
    return false;
  };
  auto traits = MakeItemProcessor<const View::Trait>(trait);
  unit.GetTraits().ForEach(traits);
  if (IsArray(unit)) {
    auto item = [&](const View::Unit& i) {
      ForEachUnit(i, visit);
      return false;
    };
    auto items = MakeItemProcessor<const View::Unit>(item);
    Build::ArrayOf(unit).ForEach(items);
  } else if (IsComposite(unit)) {
    auto property = [&](const View::Property& p) {
      ForEachUnit(p.GetValue(), visit);
      return false;
    };
    auto properties = MakeItemProcessor<const View::Property>(property);
    Build::CompositeOf(unit).ForEach(properties);
  }
}

// One pair that takes every road: a composite part with all three kinds of property, a full
// array copy, trait entries and a "TraitsOnlyDiff" composite.
UnitPtr RichOld() {
  // Against RichNew, "gone" is removed, "list" changes in its item and its trait, "same" must not
  // appear, and "traits" keeps its value but changes its trait.
  return With(Comp(Prop{"gone", Dw(1)}, Prop{"list", With(Arr(Dw(1)), "T", Dw(1))},
                   Prop{"same", Dw(3)}, Prop{"traits", With(Dw(4), "A", Dw(1))}),
              "Is", Str(u"R"));
}
UnitPtr RichNew() {
  // The added property "new" has a trait of its own. It is copied as B=dword 1 next to the mark
  // Added and not turned into an entry, since there is no old value to compare it with.
  return With(Comp(Prop{"list", With(Arr(Dw(2)), "T", Dw(2))},
                   Prop{"new", With(Comp(Prop{"x", Dw(1)}), "B", Dw(1))}, Prop{"same", Dw(3)},
                   Prop{"traits", With(Dw(4), "A", Dw(2))}),
              "Is", Str(u"R2"));
}

TEST(UnitDifferenceTest, MakePackedDiff_BuildsEveryUnitThroughTheCallersFactoryAndSharesNone) {
  const UnitPtr oldUnit = RichOld();
  const UnitPtr newUnit = RichNew();
  const RecordingFactory factory;
  const UnitPtr packed = MakePackedDiff(*oldUnit, *newUnit, factory);
  EXPECT_EQ(Describe(packed.get()),
            "composite{gone: nil [Removed], list: array[dword 2] [FixedTraitedFullCopy, "
            "FullElementCopy, T=dword 2], new: composite{x: dword 1} [Added, B=dword 1], "
            "traits: composite{} [A=" +
                kAddedTwo + ", A=" + kRemovedOne +
                ", TraitsOnlyDiff]} [Is=composite{NewValue: nil [Removed], PreviousValue: "
                "string 'R'} [FullDiff], Is=composite{NewValue: string 'R2', PreviousValue: nil "
                "[Added]} [FullDiff], PackedDiff]");
  std::size_t units = 0;
  ForEachUnit(*packed, [&](const View::Unit& unit) {
    ++units;
    EXPECT_TRUE(factory.Made(unit)) << Describe(&unit);
  });
  // The check inside the walk shows that no part came from elsewhere, such as one of the two
  // inputs. Equal counts show that nothing was built and then dropped, which would make the
  // factory's number the larger one.
  EXPECT_EQ(units, factory.UnitsMade());
}

TEST(UnitDifferenceTest, MakeDiff_MakesNoUnitForEqualSubtrees) {
  const UnitPtr oldUnit = RichOld();
  // This is a second build and not the same object, so the null below has to come from comparing
  // the contents.
  const UnitPtr equal = RichOld();
  const RecordingFactory none;
  EXPECT_EQ(MakeDiff(*oldUnit, *equal, none), nullptr);
  // Not even a unit that is thrown away later may be made, so a composite part must not be created
  // before a change is found below it.
  EXPECT_EQ(none.UnitsMade(), 0u);

  // One changed property deep down: the composite parts on the way and the new value only.
  const UnitPtr deepOld = Comp(Prop{"a", RichOld()}, Prop{"b", Comp(Prop{"c", Dw(1)})});
  const UnitPtr deepNew = Comp(Prop{"a", RichOld()}, Prop{"b", Comp(Prop{"c", Dw(2)})});
  const RecordingFactory few;
  EXPECT_EQ(Describe(MakeDiff(*deepOld, *deepNew, few).get()),
            "composite{b: composite{c: dword 2}}");
  // The three are the outer composite, the composite under "b" and the dword 2. The equal subtree
  // under "a" adds none.
  EXPECT_EQ(few.UnitsMade(), 3u);
}

TEST(UnitDifferenceTest, MakePackedDiff_PassesAFactoryFailureOnAndLeavesNothingBehind) {
  const UnitPtr oldUnit = RichOld();
  const UnitPtr newUnit = RichNew();
  const RecordingFactory succeeding;
  // The run without a failure supplies both the text of a good result and the number of factory
  // calls that the loop has to fail one by one.
  const std::string expected = Describe(MakePackedDiff(*oldUnit, *newUnit, succeeding).get());
  std::size_t failures = 0;
  // The loop has no bound of its own and ends at the first run that succeeds. With n calls, the
  // values 0 to n - 1 each raise the failure and n gets through, which leaves failures at n.
  for (std::size_t failAt = 0;; ++failAt) {
    const RecordingFactory factory(failAt);
    try {
      const UnitPtr packed = MakePackedDiff(*oldUnit, *newUnit, factory);
      EXPECT_EQ(Describe(packed.get()), expected);
      break;
    } catch (const Common::Error& error) {
      // The factory's own error has to arrive with its code unchanged, not replaced by an error of
      // the difference.
      EXPECT_EQ(error.GetCode(), RecordingFactory::kFailureCode);
      ++failures;
    }
  }
  // Every creation of the call failed once; LeakSanitizer sees whether any part was lost.
  EXPECT_EQ(failures, succeeding.Calls());
}

// Composites nested `levels` deep around a dword.
UnitPtr Nested(std::uint32_t levels, std::uint32_t leaf) {
  UnitPtr unit = Dw(leaf);
  // The tree grows from the inside out: each round wraps what exists so far, so the leaf ends up
  // exactly `levels` steps below the top, and zero levels give the bare dword.
  for (std::uint32_t i = 0; i < levels; ++i) unit = Comp(Prop{"p", std::move(unit)});
  return unit;
}

TEST(UnitDifferenceTest, MakeDiff_FollowsPairsDownTo256LevelsAndRefusesDeeperOnes) {
  const UnitPtr atLimitOld = Nested(256, 1);
  const UnitPtr atLimitNew = Nested(256, 2);
  UnitPtr diff = MakeDiff(*atLimitOld, *atLimitNew, F());
  const View::Unit* unit = diff.get();
  // The pointer leads into the tree that diff owns, so diff has to stay alive until the text is
  // made. If diff were null, the loop would not start and the check would fail on the text "null".
  for (int i = 0; i < 256 && unit; ++i) unit = &GetExistingProperty(*unit, Name("p")).GetValue();
  EXPECT_EQ(Describe(unit), "dword 2");

  const UnitPtr deepOld = Nested(257, 1);
  const UnitPtr deepNew = Nested(257, 2);
  // Both functions have the same signature, so one list can hold their addresses, and both must
  // refuse the pair one level beyond the limit.
  for (const auto make : {&MakeDiff, &MakePackedDiff}) {
    try {
      make(*deepOld, *deepNew, F());
      // Without this line, a call that returns normally would pass the test unnoticed, since all
      // other checks are in the handler.
      ADD_FAILURE() << "no error raised";
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA0021u);
      EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
      EXPECT_EQ(error.GetMessage(), u"The units are nested more than 256 levels deep.");
    }
  }
}

TEST(UnitDifferenceTest, MakePackedDiff_RefusesANewUnitCarryingAMarkerNameAtAnyDepth) {
  struct Case {
    const char* name;
    std::function<UnitPtr()> newUnit;
    const char16_t* trait;
  };
  const Case cases[] = {
      {"on the unit", [] { return With(Dw(1), "PackedDiff"); }, u"PackedDiff"},
      {"in a trait value's trait", [] { return With(Dw(1), "T", With(Dw(1), "EmptyDiff")); },
       u"EmptyDiff"},
      {"deep inside items and properties",
       [] {
         return Comp(Prop{"a", Arr(Dw(1), Comp(Prop{"b", With(Str(u"x"), "Added", Dw(3))}))});
       },
       u"Added"},
      {"on a property value",
       [] {
         // In a difference, a nil marked Removed stands for a property that is gone. A new unit
         // with this very value could not be told from a removal.
         return Comp(Prop{"a", With(Nil(), "Removed")});
       },
       u"Removed"},
  };
  // Every new unit below differs from this one, so each call has a real difference to report if
  // the names are not refused.
  const UnitPtr oldUnit = Comp(Prop{"a", Dw(1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The unit is built by the helpers and not by the recording factory, so the count below covers
    // only what the call itself makes.
    const UnitPtr newUnit = c.newUnit();
    const RecordingFactory factory;
    try {
      MakePackedDiff(*oldUnit, *newUnit, factory);
      ADD_FAILURE() << "no error raised";
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA0022u);
      EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
      EXPECT_EQ(error.GetMessage(), u"The unit carries the trait '" + Common::String(c.trait) +
                                        u"', whose name is reserved for differences.");
    }
    // The names have to be checked through the whole new unit before the first part is built, even
    // when the marker sits several levels down.
    EXPECT_EQ(factory.UnitsMade(), 0u);
  }
  // A property named like a marker is no trait and passes; MakeDiff checks nothing.
  const UnitPtr property = Comp(Prop{"Added", Dw(1)});
  // The property Added exists only in the new unit, so it also gets the trait Added. It is listed
  // before "a" because capital letters sort before small ones.
  EXPECT_EQ(Describe(MakePackedDiff(*oldUnit, *property, F()).get()),
            "composite{Added: dword 1 [Added], a: nil [Removed]} [PackedDiff]");
  const UnitPtr marked = Comp(Prop{"a", With(Dw(2), "Added")});
  // The trait Added is treated like any other gained trait: the old dword 1 has none, so an entry
  // is made with the new value nil and an added previous value.
  EXPECT_EQ(Describe(MakeDiff(*oldUnit, *marked, F()).get()),
            "composite{a: dword 2 [Added=composite{NewValue: nil, PreviousValue: nil [Added]} "
            "[FullDiff]]}");
}

}  // namespace
}  // namespace Mek::Util
