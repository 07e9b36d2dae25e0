// Tests of the assignment of units: kind pairs, composites, traits, arrays and nesting.
#include "enterprise/common/mek/assign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_kind.h"
#include "tests/enterprise/common/mek/failing_unit_factory.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

// Verifies that assigning one unit to another either carries out the whole change or raises and
// leaves the target as it was. Most tests dump or read the target before and after the call and
// match the error against one of the sites below, which tell a kind mismatch, a missing property,
// a trait conflict and excessive nesting apart. Targets that contain arrays are first copied into
// the in-memory factory, because their arrays must accept copied items. The remaining tests cover
// what a successful assignment keeps, self-assignment, and a factory that fails during copying.
constexpr const char* kFile = "enterprise/common/mek/assign";
// Tags within one file differ by the distance of their lines: this one lies 0x54 above the next,
// and 178 - 94 is 84, which is 0x54. Moving a raising line therefore changes its line and its tag
// together.
constexpr Build::ErrorSite kKindsSite{0xFA0011, kFile, "Apply", 178, 0x783ECC9AF307E054};
constexpr Build::ErrorSite kPropertySite{0xFA0010, kFile, "Process", 94, 0x783ECC9AF307E000};
constexpr Build::ErrorSite kTraitsSite{0xFA0012, kFile, "EnsureUnitsCanBeAssigned", 152,
                                       0x783ECC9AF307E03A};
// The tag is written as the file's base plus the line. The same base gives the property site:
// 0x...DFA2 + 94 is 0x...E000.
constexpr Build::ErrorSite kNestingSite{0xFA0021, kFile, "AssignProperty", 121,
                                        0x783ECC9AF307DFA2 + 121};

const Construction::UnitFactory& InMemory() { return *GetInMemoryUnitFactory(); }

// In-memory arrays take items as copies, which the test units do not make.
UnitPtr InMemoryCopy(const UnitPtr& unit) { return CopyUnit(*unit, InMemory()); }

std::string Dump(const View::Unit& unit) {
  return Common::Utf16ToUtf8String(PrintUnit(unit).c_str());
}

// Two NaNs never compare equal, so the test compares bit patterns. memcpy reads them without
// breaking the aliasing rules.
std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A quiet NaN with extra low bits set. Replacing it with a standard NaN on the way would lose
// those bits.
double NaNWithPayload() {
  const std::uint64_t bits = 0x7FF8000000ABCDEFULL;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// One unit of each kind, at the index of the kind's code, and another one of each kind with
// a different value (an empty composite, as the target has no property).
std::vector<UnitPtr> Targets() {
  std::vector<UnitPtr> units = OneOfEachKind();
  // Rebuilds each test unit in memory, so that the array target can take the copies made during
  // assignment.
  for (UnitPtr& unit : units) unit = InMemoryCopy(unit);
  return units;
}

// The order of the pushes is the order of the kind codes, because the test indexes this list by
// code. A unit for a new kind has to go in at its own position.
std::vector<UnitPtr> Sources() {
  const auto& f = Factory();
  Common::Guid guid;
  Common::StringToGuid(guid, "03020100-0504-0706-0809-0A0B0C0D0E0F");
  std::vector<UnitPtr> units;
  units.push_back(f.CreateNil());
  units.push_back(f.CreateBoolean(false));
  units.push_back(f.CreateByte(255));
  // Extreme values of the integer kinds reveal a conversion through a narrower type or one of the
  // other signedness.
  units.push_back(f.CreateSByte(std::numeric_limits<std::int8_t>::min()));
  units.push_back(f.CreateWord(65535));
  units.push_back(f.CreateSWord(std::numeric_limits<std::int16_t>::min()));
  units.push_back(f.CreateDword(4294967295u));
  units.push_back(f.CreateSDword(std::numeric_limits<std::int32_t>::min()));
  units.push_back(f.CreateQword(std::numeric_limits<std::uint64_t>::max()));
  units.push_back(f.CreateSQword(std::numeric_limits<std::int64_t>::min()));
  units.push_back(f.CreateDouble(NaNWithPayload()));
  units.push_back(f.CreateBlob({9, 8, 7}));
  units.push_back(f.CreateGuid(guid));
  units.push_back(f.CreateString(u"new"));
  units.push_back(f.CreateError(Common::Error(0xE0002, u"new", 2, "b.cpp", "G", 2)));
  // The item carries a trait, so the array pair also shows that traits are copied along with
  // items.
  units.push_back(Array({WithTrait(String(u"x"), "T", Nil())}));
  units.push_back(Composite());
  return units;
}

TEST(AssignTest, SameKindsCopyTheValueAndDifferentKindsFailWithoutChange) {
  // Walks the full square of kinds. Only the diagonal, where both codes are equal, may succeed.
  for (std::uint32_t t = 0; t < kValueKindCount; ++t) {
    for (std::uint32_t s = 0; s < kValueKindCount; ++s) {
      SCOPED_TRACE(Common::Utf16ToUtf8String(
          (GetValueKindName(s) + u" into " + GetValueKindName(t)).c_str()));
      // Both lists are built anew for each pair, since a successful assignment changes its target.
      // Moving one element out keeps that unit while the rest of the temporary list is destroyed.
      const UnitPtr target = std::move(Targets()[t]);
      const UnitPtr source = std::move(Sources()[s]);
      const std::string before = Dump(*target);
      if (t == s) {
        Assign(*target, *source, InMemory());
        EXPECT_EQ(Dump(*target), Dump(*source));
      } else {
        Build::ExpectModuleError([&] { Assign(*target, *source, InMemory()); }, kKindsSite);
        // The refusal must come before any write, so the dump is the same as before the call.
        EXPECT_EQ(Dump(*target), before);
      }
    }
  }
}

TEST(AssignTest, DoubleIsCopiedBitForBit) {
  // Starts from 0.0, so the payload can only have come from the source.
  const UnitPtr target = InMemoryCopy(Double(0.0));
  Assign(*target, *Double(NaNWithPayload()), InMemory());
  struct Reader final : View::NullVisitor {
    using NullVisitor::Visit;
    double value = 0;
    void Visit(const View::ScalarValue<double>& v) override { value = v.Get(); }
  } reader;
  target->Accept(reader);
  EXPECT_EQ(BitsOf(reader.value), 0x7FF8000000ABCDEFULL);
}

TEST(AssignTest, KindMismatchNamesBothKinds) {
  const UnitPtr target = Dword(0);
  try {
    Assign(*target, *Factory().CreateWord(1), Factory());
    FAIL() << "no error";
  } catch (const ModuleError& error) {
    // The source kind is named first and the target kind second; the values themselves do not
    // appear.
    EXPECT_EQ(error.GetMessage(), u"A word value cannot be assigned to a dword unit.");
  }
}

TEST(AssignTest, UnitThatReportsNoValueMatchesNoKind) {
  const UnitPtr nil = Nil();
  const UnitPtr none = NoValue();
  // A unit without a value gets the same error as two different kinds, whichever side it stands
  // on. Doing nothing in silence would not pass.
  Build::ExpectModuleError([&] { Assign(*nil, *none, Factory()); }, kKindsSite);
  Build::ExpectModuleError([&] { Assign(*none, *nil, Factory()); }, kKindsSite);
}

TEST(AssignTest, CompositeAssignsTheNamedPropertiesAndKeepsTheRest) {
  // C and the trait "Is" are missing from the source, and both must survive the assignment.
  const UnitPtr target =
      WithTrait(Composite({{"A", Dword(0)}, {"B", Dword(0)}, {"C", Dword(7)}}), "Is", String(u"T"));
  const UnitPtr source = Composite({{"A", Dword(1)}, {"B", Dword(2)}});
  // Remembered before the call, to show afterwards that the property's unit was written to and not
  // exchanged. Code that holds a reference to a property's value relies on this.
  const View::Unit* a = &FindProperty(*target, "A")->GetValue();
  Assign(*target, *source, Factory());
  EXPECT_EQ(Dump(*target),
            Dump(*WithTrait(Composite({{"A", Dword(1)}, {"B", Dword(2)}, {"C", Dword(7)}}), "Is",
                            String(u"T"))));
  // Assigned in place: the property's unit object is the one it had.
  EXPECT_EQ(&FindProperty(*target, "A")->GetValue(), a);
}

TEST(AssignTest, CheckPassRejectsTheWholePairBeforeAnyWrite) {
  // In every case property A comes first and could be assigned on its own. If checks and writes
  // were interleaved, A would already be 1 when the later fault is found, and the dump would
  // differ.
  const struct {
    const char* what;
    UnitPtr target;
    UnitPtr source;
    Build::ErrorSite site;
  } cases[] = {
      {"a source property the target lacks", Composite({{"A", Dword(0)}, {"B", Dword(0)}}),
       Composite({{"A", Dword(1)}, {"D", Dword(4)}}), kPropertySite},
      {"a later property of another kind", Composite({{"A", Dword(0)}, {"B", Dword(0)}}),
       Composite({{"A", Dword(1)}, {"B", String(u"s")}}), kKindsSite},
      {"a mismatch three levels down",
       Composite({{"A", Dword(0)}, {"X", Composite({{"Y", Composite({{"Z", Dword(0)}})}})}}),
       Composite({{"A", Dword(1)}, {"X", Composite({{"Y", Composite({{"Z", String(u"s")}})}})}}),
       kKindsSite},
      {"a trait missing on a nested target",
       Composite({{"A", Dword(0)}, {"X", Composite({{"Y", Dword(0)}})}}),
       Composite({{"A", Dword(1)}, {"X", Composite({{"Y", WithTrait(Dword(1), "Nil", Nil())}})}}),
       kTraitsSite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Dump(*c.target);
    Build::ExpectModuleError([&] { Assign(*c.target, *c.source, Factory()); }, c.site);
    EXPECT_EQ(Dump(*c.target), before);
  }
}

TEST(AssignTest, PropertyMissingNamesTheProperty) {
  const UnitPtr target = Composite({{"A", Dword(0)}});
  try {
    Assign(*target, *Composite({{"D", Dword(4)}}), Factory());
    FAIL() << "no error";
  } catch (const ModuleError& error) {
    // The message carries the name of the property, so a caller can tell which one was refused.
    EXPECT_EQ(error.GetMessage(), u"The target composite has no property 'D' to assign.");
  }
}

TEST(AssignTest, EverySourceTraitMustBeOnTheTargetWithAnEqualValue) {
  // The rule runs one way: each trait of the source must be on the target with an equal value,
  // while the target may have more. Equality of trait values includes their own traits, so "A"
  // marked Nil does not match a plain "A".
  const struct {
    const char* what;
    UnitPtr target;
    UnitPtr source;
    bool accepted;
  } cases[] = {
      {"source marked Nil, target not", Dword(0), WithTrait(Dword(5), "Nil", Nil()), false},
      {"target marked Nil, source not", WithTrait(Dword(0), "Nil", Nil()), Dword(5), true},
      {"the same trait on both", WithTrait(Dword(0), "Is", String(u"A")),
       WithTrait(Dword(5), "Is", String(u"A")), true},
      {"the same name with another value", WithTrait(Dword(0), "Is", String(u"B")),
       WithTrait(Dword(5), "Is", String(u"A")), false},
      {"trait values compared with their own traits", WithTrait(Dword(0), "Is", String(u"A")),
       WithTrait(Dword(5), "Is", WithTrait(String(u"A"), "Nil", Nil())), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Traits are compared but not assigned, so the list must be unchanged after success as well as
    // after failure.
    const std::vector<std::string> traitsBefore = Build::TraitTexts(*c.target);
    if (c.accepted) {
      Assign(*c.target, *c.source, Factory());
      // Every source holds 5 and every target 0, so the text alone shows whether the value was
      // written.
      EXPECT_EQ(Build::Text(*c.target), "5");
    } else {
      Build::ExpectModuleError([&] { Assign(*c.target, *c.source, Factory()); }, kTraitsSite);
      EXPECT_EQ(Build::Text(*c.target), "0");
    }
    EXPECT_EQ(Build::TraitTexts(*c.target), traitsBefore);
  }
}

TEST(AssignTest, ArrayGetsCopiesOfTheSourceItemsInPlaceOfItsOwn) {
  // Three items against one in the source: the result must have exactly one item, which rules out
  // merging or appending.
  const UnitPtr target = InMemoryCopy(Array({Dword(1), Dword(2), Dword(3)}));
  const UnitPtr source = Array({WithTrait(String(u"x"), "T", String(u"v"))});
  const std::string sourceBefore = Dump(*source);
  Assign(*target, *source, InMemory());
  EXPECT_EQ(Dump(*target), Dump(*Array({WithTrait(String(u"x"), "T", String(u"v"))})));
  EXPECT_EQ(Dump(*source), sourceBefore);

  // An empty source empties the target; it is not treated as having nothing to assign.
  Assign(*target, *Array(), InMemory());
  EXPECT_EQ(GetArraySize(*target), 0u);
}

TEST(AssignTest, UnitAssignedIntoItselfStaysAsItWas) {
  // With source and target being one unit, clearing the old items before the copies are made would
  // lose them. The three units cover an array with a nested array, a composite holding an array,
  // and a unit whose trait is checked against itself.
  std::vector<UnitPtr> units;
  // More items than the first reservation holds twice over: the copies make it grow.
  units.push_back(InMemoryCopy(Array({String(u"a"), Dword(2), Array({Dword(3)}), Dword(4), Dword(5),
                                      Dword(6), Dword(7), Dword(8), Dword(9)})));
  units.push_back(InMemoryCopy(Composite({{"A", Dword(1)}, {"B", Array({String(u"b")})}})));
  units.push_back(InMemoryCopy(WithTrait(Dword(7), "T", Dword(1))));
  for (const UnitPtr& unit : units) {
    const std::string before = Dump(*unit);
    Assign(*unit, *unit, InMemory());
    EXPECT_EQ(Dump(*unit), before);
  }
}

TEST(AssignTest, ArrayKeepsItsItemsWhenACopyFails) {
  const UnitPtr target = InMemoryCopy(Array({Dword(1), Dword(2), Dword(3)}));
  const UnitPtr source = Array({String(u"a"), String(u"b"), String(u"c")});
  // The factory raises while the items are being copied. The copies must be complete before the
  // old items are given up, or the target would end up emptied or half filled.
  const FailingUnitFactory failing(InMemory(), 2);
  try {
    Assign(*target, *source, failing);
    FAIL() << "no error";
  } catch (const ModuleError& error) {
    // The factory's own error code arrives here, so Assign passes the failure on without replacing
    // it.
    EXPECT_EQ(error.GetCode(), kInjectedFailureCode);
  }
  EXPECT_EQ(Build::ItemTexts(*target), (std::vector<std::string>{"1", "2", "3"}));
}

// A chain of composites {N: {N: ... {N: 0}}} whose dword lies `depth` levels below the top,
// beside a property A at the top.
UnitPtr Nested(std::uint32_t depth, std::uint32_t value) {
  // Built from the bottom up: the loop wraps the dword depth - 1 times and the return adds the
  // last level. For a depth of 3 that is two wraps plus the top composite; for 1 the dword sits
  // directly in N.
  UnitPtr unit = Dword(value);
  for (std::uint32_t level = 1; level < depth; ++level) unit = Composite({{"N", std::move(unit)}});
  return Composite({{"A", Dword(value)}, {"N", std::move(unit)}});
}

// The dword at the bottom of a chain made by Nested.
std::string Deepest(const View::Unit& unit) {
  // Follows N until the value is no longer a composite, so the depth need not be passed in.
  const View::Unit* at = &FindProperty(unit, "N")->GetValue();
  while (IsComposite(*at)) at = &FindProperty(*at, "N")->GetValue();
  return Build::Text(*at);
}

TEST(AssignTest, PairsMoreThanTheLimitBelowTheTopAreRejectedBeforeAnyWrite) {
  // A dword exactly kMaxNestingDepth levels down is still assigned, and one level more is refused.
  // The two halves of this test pin the limit from both sides.
  const UnitPtr atLimit = Nested(kMaxNestingDepth, 0);
  Assign(*atLimit, *Nested(kMaxNestingDepth, 1), Factory());
  EXPECT_EQ(Build::Text(FindProperty(*atLimit, "A")->GetValue()), "1");
  EXPECT_EQ(Deepest(*atLimit), "1");

  const UnitPtr beyond = Nested(kMaxNestingDepth + 1, 0);
  const UnitPtr source = Nested(kMaxNestingDepth + 1, 1);
  Build::ExpectModuleError([&] { Assign(*beyond, *source, Factory()); }, kNestingSite);
  // A lies directly under the top, well within the limit, so its 0 shows that the depth was
  // checked before the first write.
  EXPECT_EQ(Build::Text(FindProperty(*beyond, "A")->GetValue()), "0");
  EXPECT_EQ(Deepest(*beyond), "0");
}

}  // namespace
}  // namespace Mek::Util
