// Tests of the unit utilities: trait queries and changes, properties, kinds, composites.
#include "enterprise/common/mek/utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::ErrorSite;
using Build::ExpectModuleError;
using Build::PropertyNames;
using Build::SetProperty;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

// Path without extension that the expected errors carry as their file. It is also the input for
// the line tag base, so it has to match what the utilities report.
constexpr char kFile[] = "enterprise/common/mek/utils";

// Units from this factory drop a trait that equals an existing one in name and value. Tests that
// need duplicates use Mek::Test::Factory instead.
const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

ErrorSite Site(std::uint32_t code, const char* function, std::uint32_t line) {
  return {code, kFile, function, line, Common::Detail::FileLineTagBase(kFile) + line};
}

// A composite with "a" = dword 1 and "s" = "text".
UnitPtr Record() {
  UnitPtr root = Memory().CreateComposite();
  SetProperty(Memory(), *root, "a", Memory().CreateDword(1));
  SetProperty(Memory(), *root, "s", Memory().CreateString(u"text"));
  return root;
}

// The code of the Common::Error that `action` throws, 0 when it throws none.
template <typename Action>
std::uint32_t CodeOf(Action&& action) {
  // A result of 0 can also mean an error whose own code is 0, so expect only nonzero codes from
  // this helper. Exceptions of other types pass through to the test framework.
  try {
    action();
  } catch (const Common::Error& error) {
    return error.GetCode();
  }
  return 0;
}

// Takes the unit over and hands it back with the trait added, so a marked unit can be built in one
// expression and kept const.
UnitPtr Marked(UnitPtr unit, const Name& name, UnitPtr value) {
  AddTrait(Memory(), *unit, name, std::move(value));
  return unit;
}

TEST(UnitUtilsTraits, QueriesCompareValuesOnly) {
  UnitPtr unit = Memory().CreateDword(0);
  EXPECT_FALSE(Util::HasTraits(*unit));
  AddTrait(Memory(), *unit, "Is", Memory().CreateString(u"X"));
  AddTrait(Memory(), *unit, "Nil", Memory().CreateNil());
  const UnitPtr x = Memory().CreateString(u"X");
  const UnitPtr markedX = Marked(Memory().CreateString(u"X"), "Extra", Memory().CreateNil());
  const UnitPtr y = Memory().CreateString(u"Y");
  const UnitPtr nil = Memory().CreateNil();

  EXPECT_TRUE(Util::HasTraits(*unit));
  EXPECT_TRUE(Util::HasTrait(*unit, "Is"));
  EXPECT_TRUE(Util::HasTrait(*unit, "Nil"));
  // Names must match whole: "I" is not found although "Is" is present.
  EXPECT_FALSE(Util::HasTrait(*unit, "I"));
  EXPECT_TRUE(Util::HasTraitWithValue(*unit, "Is", *x));
  // The unit compared with has an extra trait of its own, which does not count; only the value "X"
  // does.
  EXPECT_TRUE(Util::HasTraitWithValue(*unit, "Is", *markedX));
  EXPECT_FALSE(Util::HasTraitWithValue(*unit, "Is", *y));
  EXPECT_FALSE(Util::HasTraitWithValue(*unit, "Nil", *x));
  EXPECT_TRUE(Util::HasTraitWithValue(*unit, "Nil", *nil));
}

// The unique-trait errors come from the plain constructor: no "TraceLevel".
void ExpectUniqueTraitError(const View::Unit& unit, std::uint32_t code, const char* function,
                            std::uint32_t line, const std::u16string& message) {
  // The line is compared exactly, so shifting the throwing code in the utilities means updating
  // the numbers passed in here. The field list must be "$module" alone.
  try {
    Util::GetUniqueTraitByName(unit, "Is");
    // Without this, a call that returns normally would skip every check and pass.
    ADD_FAILURE() << "no error";
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), code);
    EXPECT_STREQ(error.GetHead()->function, function);
    EXPECT_EQ(error.GetHead()->line, line);
    EXPECT_EQ(error.GetHead()->lineTag, Common::Detail::FileLineTagBase(kFile) + line);
    EXPECT_STREQ(error.GetFieldNames(), "$module");
    EXPECT_EQ(error.GetMessage(), message);
  }
}

// None and several are separate errors, with their own code, function and line. Several is decided
// by name alone, as the two values "A" and "B" differ.
TEST(UnitUtilsTraits, UniqueTraitIsFoundOnceOrRaised) {
  UnitPtr unit = Marked(Memory().CreateNil(), "Is", Memory().CreateString(u"A"));
  EXPECT_EQ(Build::Text(Util::GetUniqueTraitByName(*unit, "Is")), "A");

  // The value has to differ from "A": an equal trait would be dropped by the set, leaving one
  // trait and no error.
  AddTrait(Memory(), *unit, "Is", Memory().CreateString(u"B"));
  ExpectUniqueTraitError(*unit, 0xFA001C, "Process", 117,
                         u"The unit has more than one trait 'Is'.");
  ExpectUniqueTraitError(*Memory().CreateNil(), 0xFA001D, "GetUniqueTraitByName", 845,
                         u"The unit has no trait 'Is'.");
}

// Equal means same name and same value. Merging A=1 onto A=2 therefore adds a second "A" and does
// not replace the first, while merging onto A=1 changes nothing.
TEST(UnitUtilsTraits, MergeSkipsEqualTraitsCopyDoesNot) {
  struct Case {
    const char* what;
    std::uint32_t target;
    bool merge;
    Strings traits;
  };
  // The test units keep duplicates, so a copy shows what a merge avoids.
  const Case cases[] = {
      {"merge onto equal", 1, true, {"A=1"}},
      {"merge onto other", 2, true, {"A=2", "A=1"}},
      {"copy onto equal", 1, false, {"A=1", "A=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Source and target are built anew for each case because the call changes the target.
    const UnitPtr source = Mek::Test::WithTrait(Mek::Test::Nil(), "A", Mek::Test::Dword(1));
    UnitPtr target = Mek::Test::WithTrait(Mek::Test::Nil(), "A", Mek::Test::Dword(c.target));
    if (c.merge) {
      Util::MergeTraits(*source, *target, Mek::Test::Factory());
    } else {
      Util::CopyTraits(*source, *target, Mek::Test::Factory());
    }
    EXPECT_EQ(TraitTexts(*target), c.traits);
  }
  // Two equal source traits of one name merge into one: the target is tested as it grows.
  UnitPtr twice = Mek::Test::WithTrait(
      Mek::Test::WithTrait(Mek::Test::Nil(), "B", Mek::Test::Dword(3)), "B", Mek::Test::Dword(3));
  UnitPtr target = Mek::Test::Nil();
  Util::MergeTraits(*twice, *target, Mek::Test::Factory());
  EXPECT_EQ(TraitTexts(*target), Strings{"B=3"});
}

// The copy reaches into the trait's value: the composite under "K" equals the source's but is
// another object, so the target does not share it with the source.
TEST(UnitUtilsTraits, CopiedTraitValuesAreIndependent) {
  UnitPtr source = Marked(Memory().CreateNil(), "K", Record());
  UnitPtr target = Memory().CreateDword(5);
  Util::CopyTraits(*source, *target, Memory());
  const View::Unit& copied = Util::GetUniqueTraitByName(*target, "K");
  EXPECT_TRUE(Util::AreUnitsEqual(copied, *Record()));
  EXPECT_NE(&copied, &Util::GetUniqueTraitByName(*source, "K"));
}

TEST(UnitUtilsTraits, AddRemoveAndMarkerTraits) {
  UnitPtr unit = Record();
  Util::AddTrait(*unit, "Is", Memory().CreateString(u"T"), Memory());
  Util::AddNilTrait(*unit, "Nil");
  Util::AddNilTrait(*unit, "Nil", Memory());  // equal in name and value: dropped by the set
  EXPECT_EQ(TraitTexts(*unit), (Strings{"Is=T", "Nil"}));
  Util::RemoveTrait(*unit, "Nil");
  // Removing a name that is not there is no error and leaves the other traits alone.
  Util::RemoveTrait(*unit, "Missing");
  EXPECT_EQ(TraitTexts(*unit), Strings{"Is=T"});

  // These five calls cover the forms taking a unit or its composite, with and without a factory.
  // Each adds a marker with a nil value, which TraitTexts shows as the bare name.
  Util::AddTraitToProperty(*unit, "a", "Key", Memory());
  Util::AddTraitToProperty(*unit, "s", "Nil");
  Util::AddNilTrait(Build::CompositeOf(*unit), "s", "Other", Memory());
  Util::AddNilTrait(Build::CompositeOf(*unit), "a", "Nil");
  Util::AddTraitToProperty(Build::CompositeOf(*unit), "a", "Other");
  EXPECT_EQ(TraitTexts(Util::GetExistingProperty(*unit, "a").GetValue()),
            (Strings{"Key", "Nil", "Other"}));
  EXPECT_EQ(TraitTexts(Util::GetExistingProperty(*unit, "s").GetValue()),
            (Strings{"Nil", "Other"}));
}

// A missing property and a unit of the wrong kind give different codes, 0xFA000D and 0xFA000A.
// Both the unit form and the composite form report the missing property from the same place.
TEST(UnitUtilsTraits, AddTraitToPropertyRaisesForMissingPropertyOrKind) {
  UnitPtr unit = Record();
  const ErrorSite missing = Site(0xFA000D, "Visit", 341);
  ExpectModuleError([&] { Util::AddTraitToProperty(*unit, "x", "T", Memory()); }, missing);
  ExpectModuleError(
      [&] { Util::AddTraitToProperty(Build::CompositeOf(*unit), "x", "T", Memory()); }, missing);
  // The same call was already checked for its site above; this block adds the check of the message
  // text.
  try {
    Util::AddTraitToProperty(*unit, "x", "T", Memory());
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetMessage(), u"The composite has no property 'x'.");
  }
  UnitPtr text = Memory().CreateString(u"t");
  EXPECT_EQ(CodeOf([&] { Util::AddTraitToProperty(*text, "a", "T", Memory()); }), 0xFA000Au);
}

// Absence is reported in three ways: FindProperty gives null, HasProperty gives false, and
// GetExistingProperty throws. Callers choose by whether a missing property is an error for them.
TEST(UnitUtilsProperties, LookupFindsOrReportsAbsence) {
  UnitPtr unit = Record();
  // The const reference selects the read-only overloads, while passing *unit selects the
  // changeable ones.
  const View::Unit& view = *unit;
  // ASSERT stops the test here, since the next line would dereference a null pointer.
  ASSERT_NE(Util::FindProperty(view, "a"), nullptr);
  EXPECT_EQ(Build::Text(Util::FindProperty(view, "a")->GetValue()), "1");
  EXPECT_EQ(Util::FindProperty(*unit, "s"), Util::FindProperty(Build::CompositeOf(*unit), "s"));
  EXPECT_EQ(Util::FindProperty(view, "x"), nullptr);
  EXPECT_EQ(Util::FindProperty(Build::CompositeOf(view), "x"), nullptr);
  EXPECT_TRUE(Util::HasProperty(view, "s"));
  EXPECT_FALSE(Util::HasProperty(view, "x"));
  EXPECT_EQ(&Util::GetExistingProperty(*unit, "s"),
            static_cast<const View::Property*>(Util::FindProperty(*unit, "s")));

  const ErrorSite invalid = Site(0xFA000D, "CheckPropertyValidity", 660);
  ExpectModuleError([&] { Util::GetExistingProperty(view, "x"); }, invalid);
  ExpectModuleError([&] { Util::GetExistingProperty(*unit, "x"); }, invalid);
}

// Asking a unit that is no composite is an error, not a plain "not found". Even HasProperty
// throws, so its false means a composite without that property.
TEST(UnitUtilsProperties, LookupOnAnotherKindIsTheTypeMismatch) {
  const UnitPtr array = Memory().CreateArray();
  const UnitPtr nil = Memory().CreateNil();
  for (const View::Unit* unit : {array.get(), nil.get()}) {
    try {
      Util::FindProperty(*unit, "a");
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000Au);
      EXPECT_NE(error.GetMessage().find(u"expected composite"), std::u16string::npos);
    }
  }
  EXPECT_EQ(CodeOf([&] { Util::HasProperty(*array, "a"); }), 0xFA000Au);
  EXPECT_EQ(CodeOf([&] { Util::DeleteProperty(*array, "a"); }), 0xFA000Au);
  EXPECT_EQ(CodeOf([&] { Util::AddProperty(*array, "a", Memory().CreateNil(), Memory()); }),
            0xFA000Au);
}

// Returning true ends the walk, so "a" is collected and "s" is never reached. On a string unit the
// processor is not called and nothing is thrown, unlike the lookups above.
TEST(UnitUtilsProperties, ForEachPropertyWalksCompositesOnly) {
  UnitPtr unit = Record();
  Strings seen;
  auto collect = [&seen](Construction::Property& property) {
    seen.emplace_back(property.GetName().GetText());
    return true;  // stop at the first
  };
  auto processor = MakeItemProcessor<Construction::Property>(collect);
  Util::ForEachProperty(*unit, processor);
  EXPECT_EQ(seen, Strings{"a"});
  UnitPtr text = Memory().CreateString(u"t");
  Util::ForEachProperty(*text, processor);
  EXPECT_EQ(seen, Strings{"a"});
}

// Adding under an existing name replaces: "a" becomes "replaced" and is listed once. The expected
// names are in name order, not in order of adding, as "c" goes in before "b".
TEST(UnitUtilsProperties, AddReplacesCopiesAndDeletes) {
  UnitPtr unit = Record();
  const UnitPtr source = Marked(Memory().CreateString(u"copied"), "T", Memory().CreateNil());
  // The source is passed by reference and stays with the caller, so the composite must hold a
  // copy; the address check below confirms it.
  Util::AddProperty(*unit, "c", *source, Memory());
  Util::AddProperty(*unit, "a", Memory().CreateString(u"replaced"), Memory());
  Util::AddProperty(*unit, Memory().CreateProperty("b", Memory().CreateDword(2)));
  Util::AddNilProperty(Build::CompositeOf(*unit), "n", Memory());
  Util::AddProperty(Build::CompositeOf(*unit), "m", Memory().CreateDword(3), Memory());
  EXPECT_EQ(PropertyNames(*unit), (Strings{"a", "b", "c", "m", "n", "s"}));
  EXPECT_EQ(Build::Text(Util::GetExistingProperty(*unit, "a").GetValue()), "replaced");
  const View::Unit& copy = Util::GetExistingProperty(*unit, "c").GetValue();
  EXPECT_NE(&copy, source.get());
  EXPECT_TRUE(Util::AreUnitsEqual(copy, *source));

  Util::DeleteProperty(*unit, "b");
  // Deleting an unknown name does nothing, as with RemoveTrait.
  Util::DeleteProperty(*unit, "x");
  EXPECT_EQ(PropertyNames(*unit), (Strings{"a", "c", "m", "n", "s"}));
}

// A searchable array needs both the array kind and a "Searchable" trait. The trait's value is
// irrelevant, so dword 0 counts, and a composite with the trait does not qualify.
TEST(UnitUtilsKinds, KindTests) {
  const UnitPtr array = Memory().CreateArray();
  const UnitPtr searchable = Marked(Memory().CreateArray(), "Searchable", Memory().CreateDword(0));
  const UnitPtr markedComposite =
      Marked(Memory().CreateComposite(), "Searchable", Memory().CreateNil());
  const UnitPtr none1 = Mek::Test::NoValue();
  const UnitPtr none2 = Mek::Test::NoValue();
  const UnitPtr dword = Memory().CreateDword(1);
  const UnitPtr qword = Memory().CreateQword(1);

  EXPECT_TRUE(Util::IsArray(*array));
  EXPECT_FALSE(Util::IsArray(*markedComposite));
  EXPECT_TRUE(Util::IsComposite(*markedComposite));
  EXPECT_FALSE(Util::IsComposite(*array));
  EXPECT_FALSE(Util::IsSearchableArray(*array));
  EXPECT_TRUE(Util::IsSearchableArray(*searchable));
  EXPECT_FALSE(Util::IsSearchableArray(*markedComposite));
  // Two units without a value count as the same kind, and traits play no part. Dword 1 and qword 1
  // differ although the number is the same.
  EXPECT_TRUE(Util::HaveSameValueKind(*none1, *none2));
  EXPECT_TRUE(Util::HaveSameValueKind(*array, *searchable));
  EXPECT_FALSE(Util::HaveSameValueKind(*dword, *qword));
}

// The pointer form leaves its source alone and returns a copy, while the owning form passes a
// composite through. Null in either form yields a new composite, and another kind raises the type
// mismatch.
TEST(UnitUtilsKinds, EnsureCompositeMakesCopiesOrRaises) {
  const UnitPtr empty = Util::EnsureComposite(static_cast<const View::Unit*>(nullptr), Memory());
  EXPECT_TRUE(Util::IsComposite(*empty));
  EXPECT_TRUE(PropertyNames(*empty).empty());

  const UnitPtr record = Marked(Record(), "Is", Memory().CreateString(u"R"));
  const UnitPtr copy = Util::EnsureComposite(record.get(), Memory());
  EXPECT_NE(copy.get(), record.get());
  EXPECT_TRUE(Util::AreUnitsEqual(*copy, *record));

  UnitPtr owned = Record();
  // The address is taken before the move, which empties `owned`. Getting the same address back
  // shows that nothing was copied.
  Construction::Unit* raw = owned.get();
  EXPECT_EQ(Util::EnsureComposite(std::move(owned), Memory()).get(), raw);
  EXPECT_TRUE(Util::IsComposite(*Util::EnsureComposite(UnitPtr(), Memory())));

  const UnitPtr text = Memory().CreateString(u"t");
  // Round 0 tests the pointer form and round 1 the owning form; both must raise the same code and
  // message.
  for (int owning = 0; owning < 2; ++owning) {
    try {
      if (owning) {
        Util::EnsureComposite(Memory().CreateString(u"t"), Memory());
      } else {
        Util::EnsureComposite(text.get(), Memory());
      }
      ADD_FAILURE() << "no error";
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000Au);
      EXPECT_EQ(error.GetMessage(), u"Type mismatch: expected composite, found string.");
    }
  }
}

}  // namespace
}  // namespace Mek
