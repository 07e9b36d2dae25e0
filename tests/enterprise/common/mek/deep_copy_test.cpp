// Tests of the deep copy: every kind and trait across factories, order, and failures.
#include "enterprise/common/mek/deep_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/sieve_traits_unit.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/value_type_index.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::ArrayOf;
using Build::CompositeOf;
using Build::ItemTexts;
using Build::PropertyNames;
using Build::SetProperty;
using Build::Text;
using Build::TraitTexts;
using Build::UnitPtr;
using Construction::UnitFactory;
using Strings = std::vector<std::string>;

// The tests copy between these two factories: units from the first live in this module's memory,
// while those from the second are host objects that the live object count can see.
const UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }
const UnitFactory& Host() { return *GetViewUnitFactory(); }

// A unit of every kind, with traits on the root, on values, inside items and on trait
// values themselves.
UnitPtr EveryKind(const UnitFactory& f) {
  // Many of the scalars sit at an end of their range or are negative, so a copy through a type of
  // the wrong width or sign changes the value: 0xFFFF read as a signed word would be -1.
  UnitPtr root = f.CreateComposite();
  SetProperty(f, *root, "nil", f.CreateNil());
  SetProperty(f, *root, "boolean", f.CreateBoolean(true));
  SetProperty(f, *root, "byte", f.CreateByte(0xFF));
  SetProperty(f, *root, "sbyte", f.CreateSByte(-128));
  SetProperty(f, *root, "word", f.CreateWord(0xFFFF));
  SetProperty(f, *root, "sword", f.CreateSWord(-2));
  SetProperty(f, *root, "dword", f.CreateDword(0xFFFFFFFF));
  SetProperty(f, *root, "sdword", f.CreateSDword(-3));
  SetProperty(f, *root, "qword", f.CreateQword(0xFFFFFFFFFFFFFFFF));
  SetProperty(f, *root, "sqword", f.CreateSQword(std::numeric_limits<std::int64_t>::min()));
  SetProperty(f, *root, "double", f.CreateDouble(-0.5));
  SetProperty(f, *root, "blob", f.CreateBlob({0, 1, 0xFE}));
  SetProperty(f, *root, "guid", f.CreateGuid({0x80000000, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
  SetProperty(f, *root, "string", f.CreateString(u"text \u00E4"));
  // The error carries a sub-error, so a copy that kept only the outermost code and message would
  // lose part of the chain.
  Common::Error cause(0x40001, "cause", ERROR_LOCATION);
  Common::Error error(0x1350016, u"failed", ERROR_LOCATION);
  error.AddSubError(cause);
  SetProperty(f, *root, "error", f.CreateError(error));

  UnitPtr item = f.CreateDword(1);
  // Traits are added before a unit is moved into its parent, because the move leaves the local
  // pointer null.
  AddTrait(f, *item, "Searchable", f.CreateNil());
  UnitPtr inner = f.CreateComposite();
  UnitPtr marked = f.CreateString(u"x");
  AddTrait(f, *marked, "Mark", f.CreateBoolean(false));
  SetProperty(f, *inner, "x", std::move(marked));
  UnitPtr array = f.CreateArray();
  ArrayOf(*array).PushBack(std::move(item));
  ArrayOf(*array).PushBack(std::move(inner));
  // An empty array and, below, an empty composite are nested as well, so containers without
  // content must keep their kind.
  ArrayOf(*array).PushBack(f.CreateArray());
  SetProperty(f, *root, "array", std::move(array));
  SetProperty(f, *root, "composite", f.CreateComposite());

  UnitPtr traitValue = f.CreateComposite();
  SetProperty(f, *traitValue, "id", f.CreateQword(7));
  // The trait's value has a trait of its own, so the copy has to recurse through trait values and
  // not just through items and properties.
  AddTrait(f, *traitValue, "PrimaryKey", f.CreateNil());
  AddTrait(f, *root, "Is", f.CreateString(u"Record"));
  // Two traits share the name "Is", so both must survive. They are added as Record, then Base, but
  // the walks expect Base first.
  AddTrait(f, *root, "Is", f.CreateString(u"Base"));
  AddTrait(f, *root, "Key", std::move(traitValue));
  return root;
}

TEST(CopyUnit, EveryKindWithTraitsSurvivesTheTripThroughTheHostFactory) {
  const UnitPtr original = EveryKind(Memory());
  // The count is taken before the copy, so later checks measure only what the copy adds and do not
  // depend on host objects that already exist.
  const std::int64_t hostObjects = HostTest::GetLiveMekObjectCount();

  UnitPtr atHost = Util::CopyUnit(*original, Host());
  EXPECT_GT(HostTest::GetLiveMekObjectCount(), hostObjects + 40) << "not made by the host";
  EXPECT_TRUE(Util::AreUnitsEqual(*atHost, *original));
  EXPECT_EQ(Util::Compare(*atHost, *original), 0);

  const UnitPtr back = Util::CopyUnit(*atHost, Memory());
  // The host copy is destroyed before `back` is examined. The count must return to its starting
  // value, and `back` must hold nothing that belonged to the host copy.
  atHost.reset();
  EXPECT_EQ(HostTest::GetLiveMekObjectCount(), hostObjects);
  EXPECT_TRUE(Util::AreUnitsEqual(*back, *original));
  EXPECT_EQ(Util::Compare(*back, *original), 0);
  // Compare is checked in both directions, as a comparison that favours one side could give 0 in
  // one of them only.
  EXPECT_EQ(Util::Compare(*original, *back), 0);
  EXPECT_EQ(TraitTexts(*back), (Strings{"Is=Base", "Is=Record", "Key=composite"}));
}

TEST(CopyUnit, EveryKindWithTraitsCopiedWithinMemoryOutlivesItsSource) {
  UnitPtr original = EveryKind(Memory());
  // The text is taken while the source still exists, as the later comparison needs it after the
  // source has been destroyed.
  const Common::String printed = Util::PrintUnit(*original);

  const UnitPtr copy = Util::CopyUnit(*original, Memory());
  EXPECT_TRUE(Util::AreUnitsEqual(*copy, *original));
  EXPECT_EQ(Util::Compare(*copy, *original), 0);
  // The bare value leaves the root's traits behind, and only those.
  const UnitPtr value = Util::CopyValue(*original, Memory());
  EXPECT_TRUE(TraitTexts(*value).empty());
  EXPECT_TRUE(Util::AreValuesEqual(*value, *original));
  // Nothing of the source may be left in the copy: names, keys, values, errors.
  original.reset();
  EXPECT_EQ(Util::PrintUnit(*copy), printed);
  // A fresh unit with the same content stands in for the destroyed source, so equality and order
  // can still be tested against something the copy has never touched.
  const UnitPtr rebuilt = EveryKind(Memory());
  EXPECT_TRUE(Util::AreUnitsEqual(*copy, *rebuilt));
  EXPECT_EQ(Util::Compare(*copy, *rebuilt), 0);
  EXPECT_EQ(TraitTexts(*copy), (Strings{"Is=Base", "Is=Record", "Key=composite"}));
}

// The text of the property of that name, or "-" when the composite has none.
std::string ValueText(const View::Unit& composite, const Name& name) {
  // The result of Find is not needed: on a miss the processor does not run and "-" remains. No
  // value used with this helper has that text.
  std::string text = "-";
  auto read = [&text](const View::Property& property) {
    text = Text(property.GetValue());
    return true;
  };
  auto processor = MakeItemProcessor<const View::Property>(read);
  CompositeOf(composite).Find(name, processor);
  return text;
}

TEST(CopyUnit, CopiedCompositeFindsAndOrdersByItsOwnNames) {
  // Names that end within, at and past the eight bytes that keys compare at once, names that
  // share those bytes, literal names beside run-time ones, and a property of the host's.
  const std::string names[] = {
      "",           "a",        "abcdefg",   "abcdefgh", "abcdefghi",
      "abcdefghij", "abcdefgz", "b\xC3\xA4", "zz",       "zzzzzzzzzzzzzzzzzzzz"};
  UnitPtr source = Memory().CreateComposite();
  for (const std::string& name : names) {
    // Each value is the property's own name plus "!", so a lookup that lands on a neighbouring
    // entry returns a visibly wrong text.
    SetProperty(Memory(), *source, Name(name),
                Memory().CreateString(Common::String(name.begin(), name.end()) + u"!"));
  }
  SetProperty(Memory(), *source, "literal", Memory().CreateDword(7));
  // The host's property object is put into the in-memory composite as it is, so the copy meets a
  // property that the in-memory factory did not make.
  CompositeOf(*source).Set(Host().CreateProperty(Name(std::string("host")), Host().CreateDword(8)));
  // The order is recorded before the source is destroyed and is not written out by hand, so this
  // test checks that the copy keeps the order rather than what the order is.
  const std::vector<std::string> order = PropertyNames(*source);

  const UnitPtr copy = Util::CopyUnit(*source, Memory());
  // Lookups after this point can rely only on names held by the copy; any name or key still
  // referring to the source would be dangling.
  source.reset();
  EXPECT_EQ(PropertyNames(*copy), order);
  for (const std::string& name : names) EXPECT_EQ(ValueText(*copy, Name(name)), name + "!");
  EXPECT_EQ(ValueText(*copy, "literal"), "7");
  EXPECT_EQ(ValueText(*copy, Name(std::string("host"))), "8");
  // "abcdefghh" shares its first eight bytes with several stored names, including "abcdefghi", but
  // is absent itself.
  EXPECT_EQ(ValueText(*copy, Name(std::string("abcdefghh"))), "-");

  // The copy goes on ordering new names among the copied ones and replacing them.
  SetProperty(Memory(), *copy, Name(std::string("abcdefghii")), Memory().CreateDword(1));
  // "abcdefgh" exists already, so this set changes its value and leaves the list of names alone.
  SetProperty(Memory(), *copy, Name(std::string("abcdefgh")), Memory().CreateDword(2));
  std::vector<std::string> expected = order;
  // The one new name belongs directly before "abcdefghij": the first nine bytes agree and the
  // tenth is 'i' against 'j'.
  expected.insert(std::find(expected.begin(), expected.end(), "abcdefghij"), "abcdefghii");
  EXPECT_EQ(PropertyNames(*copy), expected);
  EXPECT_EQ(ValueText(*copy, Name(std::string("abcdefghii"))), "1");
  EXPECT_EQ(ValueText(*copy, Name(std::string("abcdefgh"))), "2");
}

TEST(CopyUnit, HostPartsOfAnInMemoryUnitAreCopiedIntoMemory) {
  // Host units are placed at three points of an in-memory tree: as an array item with a trait, as
  // a whole property, and as a trait's value.
  UnitPtr hostItem = Host().CreateString(u"host item");
  AddTrait(Host(), *hostItem, "Mark", Host().CreateDword(3));
  UnitPtr array = Memory().CreateArray();
  ArrayOf(*array).PushBack(Memory().CreateDword(1));
  ArrayOf(*array).PushBack(std::move(hostItem));
  UnitPtr source = Memory().CreateComposite();
  SetProperty(Memory(), *source, "array", std::move(array));
  CompositeOf(*source).Set(Host().CreateProperty("host", Host().CreateDword(2)));
  AddTrait(Memory(), *source, "Is", Host().CreateString(u"Record"));

  // The baseline already includes the host parts of the source. An unchanged count after the copy
  // therefore shows that the copy added no host object, even for those parts.
  const std::int64_t hostObjects = HostTest::GetLiveMekObjectCount();
  const UnitPtr copy = Util::CopyUnit(*source, Memory());
  EXPECT_EQ(HostTest::GetLiveMekObjectCount(), hostObjects) << "made by the host";
  EXPECT_TRUE(Util::AreUnitsEqual(*copy, *source));
  const Common::String printed = Util::PrintUnit(*source);
  source.reset();
  EXPECT_EQ(Util::PrintUnit(*copy), printed);
  EXPECT_EQ(PropertyNames(*copy), (Strings{"array", "host"}));
  EXPECT_EQ(ValueText(*copy, "host"), "2");
  EXPECT_EQ(TraitTexts(*copy), (Strings{"Is=Record"}));
}

TEST(CopyUnit, ViewOfAnInMemoryUnitGivesTheTraitsItShows) {
  UnitPtr source = Memory().CreateArray();
  ArrayOf(*source).PushBack(Memory().CreateDword(4));
  AddTrait(Memory(), *source, "Is", Memory().CreateString(u"List"));
  AddTrait(Memory(), *source, "Key", Memory().CreateDword(1));
  // The view refers to `source` and hides "Is" without removing it. The copy must take its traits
  // from the view; reading the underlying unit directly would bring "Is" back.
  const View::ExcludeTraitUnit withoutIs(*source, "Is");

  const UnitPtr copy = Util::CopyUnit(withoutIs, Memory());
  EXPECT_EQ(TraitTexts(*copy), (Strings{"Key=1"}));
  EXPECT_EQ(ItemTexts(*copy), (Strings{"4"}));
}

TEST(CopyUnit, CopiesEveryTraitOfABareUnitInTheSetsOrder) {
  UnitPtr source = Host().CreateNil();
  // The traits are added as "b", then "a", and both the set and its copy walk them by name. A nil
  // unit has no content, so its traits are all there is to copy besides the kind.
  AddTrait(Host(), *source, "b", Host().CreateNil());
  AddTrait(Host(), *source, "a", Host().CreateDword(1));
  const UnitPtr copy = Util::CopyUnit(*source, Memory());
  EXPECT_EQ(Util::GetValueTypeIndex(*copy), kNil);
  EXPECT_EQ(TraitTexts(*copy), (Strings{"a=1", "b"}));
}

TEST(CopyUnit, CopiesEdgeValuesAsTheyAre) {
  // NaN is not equal to itself, so the copied value is read out and tested with isnan instead of
  // being compared for equality.
  const UnitPtr nan = Memory().CreateDouble(std::numeric_limits<double>::quiet_NaN());
  struct ReadDouble final : View::NullVisitor {
    using NullVisitor::Visit;
    double value = 0;
    void Visit(const View::ScalarValue<double>& scalar) override { value = scalar.Get(); }
  } read;
  // The cast selects the reading overload of Accept, as a Construction::Unit has further overloads
  // for writers and builders. The temporary copy lives until the end of this statement.
  Util::CopyUnit(*nan, Host())->Accept(static_cast<View::UnitReader&>(read));
  EXPECT_TRUE(std::isnan(read.value));

  const UnitPtr empties[] = {Memory().CreateString(u""), Memory().CreateBlob({}),
                             Memory().CreateError(Common::Success), Memory().CreateArray(),
                             Memory().CreateComposite()};
  for (const UnitPtr& empty : empties) {
    // Each value goes to the host and back, so both directions of the copy are exercised. The kind
    // is checked as well as equality, because a value without content must not come back as
    // another kind.
    const UnitPtr copy = Util::CopyUnit(*Util::CopyUnit(*empty, Host()), Memory());
    EXPECT_EQ(Util::GetValueTypeIndex(*copy), Util::GetValueTypeIndex(*empty));
    EXPECT_TRUE(Util::AreUnitsEqual(*copy, *empty));
  }
}

// A foreign unit that reports no value.
class NoValueUnit final : public Construction::Unit {
 public:
  // Accept returns without calling Visit, so a reader learns no kind from this unit.
  void Accept(View::UnitReader&) const override {}
  const View::Traits& GetTraits() const override { return traits_->GetTraits(); }
  void Accept(Modification::UnitWriter&) override {}
  void Accept(Construction::UnitBuilder&) override {}
  Construction::Traits& GetTraits() override { return traits_->GetTraits(); }

 private:
  // The trait set is borrowed from a nil unit, which gives both GetTraits overloads a real set to
  // return.
  UnitPtr traits_ = Memory().CreateNil();
};

TEST(CopyUnit, UnitWithoutValueRaisesTypeMismatchNamingKind17) {
  try {
    Util::CopyUnit(NoValueUnit(), Memory());
    ADD_FAILURE() << "copied a unit without value";
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000AU);
    // The message must contain the kind number 17, which stands here for a unit that reported no
    // value.
    EXPECT_NE(error.GetMessage().find(u"17"), Common::String::npos);
  }
}

TEST(CopyUnit, FailureLeavesNoPartialCopy) {
  UnitPtr source = Memory().CreateComposite();
  UnitPtr array = Memory().CreateArray();
  ArrayOf(*array).PushBack(Memory().CreateDword(1));
  // The failing unit is the second item of the array, and the array is under "b", after "a". By
  // the time the copy meets it, a string and a dword may already have been copied.
  ArrayOf(*array).PushBack(std::make_unique<NoValueUnit>());
  SetProperty(Memory(), *source, "a", Memory().CreateString(u"copied first"));
  SetProperty(Memory(), *source, "b", std::move(array));
  AddTrait(Memory(), *source, "Is", Memory().CreateNil());

  // What the copy into memory made before the failure is left to the leak check.
  for (const UnitFactory* factory : {&Host(), &Memory()}) {
    const std::int64_t hostObjects = HostTest::GetLiveMekObjectCount();
    EXPECT_THROW(Util::CopyUnit(*source, *factory), ModuleError);
    // The count must be back at its starting value as soon as the error has been caught, so the
    // host objects made before the failure are released while it propagates.
    EXPECT_EQ(HostTest::GetLiveMekObjectCount(), hostObjects);
  }
}

}  // namespace
}  // namespace Mek
