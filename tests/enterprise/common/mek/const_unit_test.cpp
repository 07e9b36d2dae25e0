// Tests of unit handles: shared roots, child paths, puts, trait references, constraints.
#include "enterprise/common/mek/const_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_constraint.h"
#include "enterprise/common/mek/value_getter.h"
#include "host/mek/test_control.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::PropertyNames;
using Build::SetProperty;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

// Expected line tags are built from this name, so it has to match the one that the handles' errors
// are tagged with.
constexpr char kFile[] = "const_unit";

const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

// The Common::Error that `action` throws; fails when it throws none.
template <typename Action>
Common::Error ErrorOf(Action&& action) {
  // The error is returned by value, so callers can examine it after the handler ends. When nothing
  // was thrown the test is marked failed and a default error is returned, which lets the caller's
  // remaining checks run.
  try {
    action();
  } catch (const Common::Error& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return Common::Error();
}

// root [Is="R"]: a {b: "ab"}, "a.b": "dotted", s: "str".
std::shared_ptr<const View::Unit> Record() {
  // The property named "a.b" sits beside the nested path a, then b. The two hold different texts,
  // so a test can tell whether a dotted string was taken as one name or as a path.
  UnitPtr root = Memory().CreateComposite();
  AddTrait(Memory(), *root, "Is", Memory().CreateString(u"R"));
  UnitPtr a = Memory().CreateComposite();
  SetProperty(Memory(), *a, "b", Memory().CreateString(u"ab"));
  SetProperty(Memory(), *root, "a", std::move(a));
  SetProperty(Memory(), *root, "a.b", Memory().CreateString(u"dotted"));
  SetProperty(Memory(), *root, "s", Memory().CreateString(u"str"));
  return root;
}

TEST(UnitHandles, PutThroughAChildGivesEverySharerTheRoot) {
  MutableUnit m;
  // This handle is made while there is no root at all. It shares the place where the root will be
  // held, so it must see the unit that a later Put through another handle creates.
  const MutableUnit earlier = m["a"]["b"];
  EXPECT_FALSE(m.Exists());
  EXPECT_FALSE(earlier.Exists());
  const UnitPtr text = Memory().CreateString(u"s");
  // Put on a child makes what is missing on the way, here the root composite and "a". Given a unit
  // by reference it stores a copy, which is why the address differs from `text` while the content
  // is equal.
  m["a"]["b"].Put(*text);

  ASSERT_TRUE(m.Exists());
  EXPECT_EQ(PropertyNames(m.GetUnit()), Strings{"a"});
  EXPECT_EQ(PropertyNames(m["a"].GetUnit()), Strings{"b"});
  EXPECT_TRUE(earlier.Exists());
  EXPECT_EQ(&earlier.GetUnit(), &m["a"]["b"].GetUnit());
  EXPECT_NE(&earlier.GetUnit(), text.get());
  EXPECT_TRUE(Util::AreUnitsEqual(earlier.GetUnit(), *text));
  // The reading and the editing access must reach the same object; two separate units would let
  // edits go unseen by readers.
  EXPECT_EQ(&earlier.GetMutableUnit(), &earlier.GetUnit());
  EXPECT_EQ(m.GetFactory(), GetViewUnitFactory());
}

TEST(UnitHandles, PutAtTheRootReplacesItForAllButKeepsOldPointersAlive) {
  MutableUnit m(MutableUnit::NewComposite{}, &Memory());
  m["x"].Put(Memory().CreateDword(1));
  const MutableUnit x = m["x"];
  // Both the mutable and the read-only shared pointer keep the unit alive independently of the
  // handle, so `old` can still be read after the root it belonged to has been replaced.
  const std::shared_ptr<Construction::Unit> old = x.GetShared();
  const std::shared_ptr<const View::Unit> oldView = x;
  ASSERT_TRUE(old);
  EXPECT_EQ(old.get(), oldView.get());

  UnitPtr root = Memory().CreateComposite();
  SetProperty(Memory(), *root, "y", Memory().CreateDword(2));
  const View::Unit* replacement = root.get();
  // At the empty path the given unit itself becomes the root, with no copy, so its address must be
  // `replacement`. `x` keeps its path ".x", which the new root lacks, and therefore stops
  // existing.
  m.Put(root);
  EXPECT_EQ(root, nullptr);  // taken at the empty path
  EXPECT_EQ(&m.GetUnit(), replacement);
  EXPECT_FALSE(x.Exists());
  EXPECT_EQ(x.GetShared(), nullptr);
  EXPECT_TRUE(m["y"].Exists());
  EXPECT_EQ(Build::Text(*old), "1");
}

// A read-only root given to a mutable handle, through its base or through a read-only copy
// that shares its root: every sharer then reads and edits one unit, a copy of the one given.
TEST(UnitHandles, ReadOnlyResetOfAMutableRootKeepsReadsAndEditsOnOneUnit) {
  const std::shared_ptr<const View::Unit> given = Record();
  struct Case {
    const char* how;
    bool throughCopy;
    const char16_t* path;
    const char* text;
  };
  const Case cases[] = {{"the handle's base", false, u"", "composite"},
                        {"the handle's base, with a path", false, u".s", "str"},
                        {"a read-only copy", true, u"", "composite"}};
  for (const Case& c : cases) {
    MutableUnit m(MutableUnit::NewComposite{}, &Memory());
    // `s` and `copy` are taken before the reset, so they check that handles already sharing the
    // root follow it to the new one.
    MutableUnit s = m["s"];
    ConstUnit copy = m;
    // Both branches are ConstUnit lvalues, so `reset` binds to `copy` or to `m` itself and not to
    // a temporary. Through the base, the read-only ResetRoot is called on a mutable handle.
    ConstUnit& reset = c.throughCopy ? copy : static_cast<ConstUnit&>(m);
    reset.ResetRoot(given, c.path);
    EXPECT_EQ(reset.GetPath(), c.path) << c.how;
    EXPECT_EQ(Build::Text(reset.GetUnit()), c.text) << c.how;

    // With the path ".s" in the second case, `m` itself moves to the string, yet its read and edit
    // access must still agree. `s` keeps its own path ".s" in every case.
    EXPECT_EQ(&m.GetUnit(), &m.GetMutableUnit()) << c.how;
    EXPECT_EQ(&s.GetUnit(), &s.GetMutableUnit()) << c.how;
    EXPECT_EQ(&copy["s"].GetUnit(), &s.GetUnit()) << c.how;
    EXPECT_EQ(&m.Trait("Is").ResolveUnit(), &m.GetMutableUnit()) << c.how;
    // The edit must show through the read-only copy while `given` still reads "str": the handles
    // work on a copy, so a unit handed over as read-only is not changed.
    s.Put(Memory().CreateString(u"edited"));
    EXPECT_EQ(Build::Text(copy["s"].GetUnit()), "edited") << c.how;
    EXPECT_EQ(Build::Text(ConstUnit(given)["s"].GetUnit()), "str") << c.how;
  }

  MutableUnit m(MutableUnit::NewComposite{}, &Memory());
  // A null root empties the handle instead of raising; the error comes only when a unit is asked
  // for.
  static_cast<ConstUnit&>(m).ResetRoot(nullptr, Common::String());
  EXPECT_FALSE(m.Exists());
  EXPECT_EQ(ErrorOf([&] { m.GetMutableUnit(); }).GetCode(), 0xFA0001u);
}

TEST(UnitHandles, ChildPathsByNameTextAndRelativePath) {
  const ConstUnit record(Record());
  struct Case {
    ConstUnit handle;
    const char16_t* path;
    const char* text;
  };
  // A literal or a Name is one property name, so its dot is escaped: "a.b" becomes ".a&d;b". A
  // literal that starts with '.' or '^' is taken as a path, and a Common::String is a relative
  // path, to which the leading dot is added when absent. An empty relative path stays at the
  // handle's own unit.
  const Case cases[] = {
      {record["a.b"], u".a&d;b", "dotted"},
      {record[Name("a.b")], u".a&d;b", "dotted"},
      {record[".a.b"], u".a.b", "ab"},
      {record[Common::String(u"a.b")], u".a.b", "ab"},
      {record[Common::String(u".a")]["b"], u".a.b", "ab"},
      {record["^Is"], u"^Is", "R"},
      {record[Common::String()], u"", "composite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.handle.GetPath(), c.path);
    EXPECT_EQ(Build::Text(c.handle.GetUnit()), c.text);
  }
}

TEST(UnitHandles, MissingUnitRaisesNamingThePath) {
  const ConstUnit record(Record());
  // Making a handle to an absent child does not raise. Exists and GetShared report the absence
  // quietly; GetUnit is the call that raises and names the full path.
  const ConstUnit x = record["x"];
  EXPECT_FALSE(x.Exists());
  EXPECT_EQ(x.GetShared(), nullptr);
  const Common::Error error = ErrorOf([&] { x.GetUnit(); });
  EXPECT_EQ(error.GetCode(), 0xFA0001u);
  EXPECT_STREQ(error.GetHead()->function, "UnitMissingPropertyAccess");
  EXPECT_EQ(error.GetHead()->lineTag, Common::Detail::FileLineTagBase(kFile) + 89);
  EXPECT_STREQ(error.GetFieldNames(), "TraceLevel,$module");
  EXPECT_EQ(error.GetMessage(), u"There is no unit at '.x'.");
  const MutableUnit m;
  // The same code is expected for a handle with no root at all, whether it is stepped to a child
  // or given only a factory.
  EXPECT_EQ(ErrorOf([&] { m["x"].GetMutableUnit(); }).GetCode(), 0xFA0001u);
  EXPECT_EQ(ErrorOf([&] { ConstUnit(&Memory()).GetUnit(); }).GetCode(), 0xFA0001u);
}

TEST(UnitHandles, TraitReferencesResolveTheCarrier) {
  MutableUnit m(&Memory());
  // Two failures are told apart by line and message: here there is no root, while below the root
  // exists but has nothing at '.b'. The Put between them is what creates the root.
  const Common::Error empty = ErrorOf([&] { m["a"].Trait("Is").ResolveUnit(); });
  EXPECT_EQ(empty.GetHead()->line, 79u);
  EXPECT_EQ(empty.GetMessage(),
            u"The trait 'Is' at '.a' cannot be reached: the handle has no root.");

  m["a"].Put(Memory().CreateComposite());
  const Common::Error missing = ErrorOf([&] { m["b"].Trait("Is").ResolveUnit(); });
  EXPECT_EQ(missing.GetHead()->line, 84u);
  EXPECT_EQ(missing.GetMessage(), u"The trait 'Is' cannot be reached: there is no unit at '.b'.");

  const UnitTraitRef trait = m["a"].Trait("Is");
  EXPECT_STREQ(trait.GetName().GetText(), "Is");
  EXPECT_EQ(trait.GetFactory(), &Memory());
  // The reference supplies the carrier, the trait name and the factory, which is all that adding
  // the trait needs. Resolving gives the unit in the tree rather than a copy, so the trait is then
  // visible through `m`.
  Util::AddTrait(trait.ResolveUnit(), trait.GetName(), Memory().CreateString(u"T"), Memory());
  EXPECT_EQ(TraitTexts(m["a"].GetUnit()), Strings{"Is=T"});
  EXPECT_EQ(Build::Text(m["a"]["^Is"].GetUnit()), "T");
}

TEST(UnitHandles, IsConstraintMakesATypedComposite) {
  MutableUnit m(&Memory());
  // There is no unit at ".q" yet, so applying the constraint must create the root, then a
  // composite at "q" that carries the type name as its "Is" trait.
  m["q"].ApplyConstraint(std::make_unique<Detail::IsConstraint>(u"AutoUpdate::Dto::Update"));
  EXPECT_EQ(PropertyNames(m.GetUnit()), Strings{"q"});
  EXPECT_EQ(TraitTexts(m["q"].GetUnit()), Strings{"Is=AutoUpdate::Dto::Update"});
  // An existing unit keeps its content.
  m["q"]["f"].Put(Memory().CreateDword(1));
  // A further constraint adds a second "Is" beside the first; it neither replaces the trait nor
  // clears the property "f".
  m["q"].ApplyConstraint(std::make_unique<Detail::IsConstraint>(u"Other"));
  EXPECT_EQ(PropertyNames(m["q"].GetUnit()), Strings{"f"});
  EXPECT_EQ(TraitTexts(m["q"].GetUnit()), (Strings{"Is=AutoUpdate::Dto::Update", "Is=Other"}));

  const Common::Error error = ErrorOf([&] { m["q"].ApplyConstraint(nullptr); });
  EXPECT_EQ(error.GetCode(), 0xFA0001u);
  EXPECT_STREQ(error.GetHead()->function, "MatchTraitPatternNullPointer");
  EXPECT_EQ(error.GetHead()->line, 134u);
  EXPECT_EQ(error.GetMessage(), u"No constraint is given for the unit at '.q'.");
}

TEST(UnitHandles, FailedPutLeavesHoldersAndTreeAlone) {
  // The temporary record is destroyed at the end of this statement, so the handle has to own a
  // copy of it.
  MutableUnit m(*Record(), &Memory());
  // The snapshot is a separate copy, since comparing the tree with itself would not show a change.
  // The root's address is kept as well, to detect a root replaced by an equal one.
  const UnitPtr before = Util::CopyUnit(m.GetUnit(), Memory());
  const View::Unit* root = &m.GetUnit();
  // "s" is a string and cannot hold a child "b", so the path cannot be completed. A null unit at
  // the same path gives 0xFA000B instead, so the null is reported ahead of the blocked path.
  EXPECT_EQ(ErrorOf([&] { m["s"]["b"].Put(Memory().CreateDword(1)); }).GetCode(), 0xFA0001u);
  EXPECT_EQ(ErrorOf([&] { m["s"]["b"].Put(UnitPtr()); }).GetCode(), 0xFA000Bu);
  EXPECT_EQ(&m.GetUnit(), root);
  EXPECT_TRUE(Util::AreUnitsEqual(m.GetUnit(), *before));
}

TEST(UnitHandles, ConversionFailureCarriesItsCause) {
  const ConstUnit record(Record());
  const ConstUnit field = record["s"];
  Common::Error error;
  try {
    // "str" cannot be read as a 64-bit number, so this raises 0xFA000A. The wrapper takes its path
    // from the caller, '.SequencedID' rather than the handle's '.s', and keeps the first error as
    // its sub-error.
    Util::GetUnitValue<std::uint64_t>(field.GetUnit());
  } catch (const Common::Error& cause) {
    error = MakeFailedToConvertError(u".SequencedID", cause);
  }
  EXPECT_EQ(error.GetCode(), 0xFA0018u);
  EXPECT_EQ(error.GetMessage(), u"Failed to convert unit at '.SequencedID'");
  EXPECT_EQ(error.GetHead()->lineTag, Common::Detail::FileLineTagBase(kFile) + 71);
  EXPECT_EQ(error.GetSubError().GetCode(), 0xFA000Au);
}

// A host that gives no factory: the handles raise instead of using a null factory.
class UnitHandlesWithoutHostFactory : public ::testing::Test {
 protected:
  // The switch belongs to the host and outlasts a test, so TearDown has to turn it back. The
  // framework runs TearDown even when an ASSERT ends the test body early.
  void SetUp() override { HostTest::SetViewUnitFactoryWithheld(true); }
  void TearDown() override { HostTest::SetViewUnitFactoryWithheld(false); }
};

TEST_F(UnitHandlesWithoutHostFactory, EveryUseOfTheFactoryRaises) {
  // The handle must be made after SetUp has withheld the factory for its own factory to be null.
  // The units in this test come from the in-memory factory, so the errors are due to the handles
  // alone.
  MutableUnit m;
  ASSERT_EQ(m.GetFactory(), nullptr);
  const UnitPtr text = Memory().CreateString(u"t");
  // A factory is needed to copy a unit given by reference, to make a new composite, and also to
  // make the parent of "a" when the child itself could be taken over. Each case must raise the
  // same message.
  const std::vector<Common::Error> errors = {
      ErrorOf([&] { m["a"].Put(*text); }),
      ErrorOf([&] { m["a"].Put(Memory().CreateDword(1)); }),
      ErrorOf([&] { m.Put(*text); }),
      ErrorOf([] { MutableUnit(MutableUnit::NewComposite{}); }),
      ErrorOf([&] { MutableUnit{*text}; }),
      ErrorOf([&] { m.ApplyConstraint(std::make_unique<Detail::IsConstraint>(u"T")); }),
  };
  for (const Common::Error& error : errors) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
    EXPECT_EQ(error.GetMessage(), u"Unit factory is not defined");
  }
  // None of the failed calls may leave a half-made root behind.
  EXPECT_FALSE(m.Exists());
  // Taking a unit as the root needs no factory.
  m.Put(Memory().CreateComposite());
  EXPECT_TRUE(m.Exists());
}

}  // namespace
}  // namespace Mek
