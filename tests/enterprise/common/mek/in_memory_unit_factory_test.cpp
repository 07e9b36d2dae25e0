// Tests of the in-memory unit factory: what it makes, its holders' errors, its instances.
#include "enterprise/common/mek/in_memory_unit_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/value_type_index.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::UnitPtr;
using Construction::UnitFactory;

// Checks units, traits and properties made by the in-memory factory by reading them back through
// visitors and the Build helpers. Most tests use the process-wide factory returned here; one makes
// its own and destroys it, to prove that units do not lean on it. Copying is tested by destroying
// or comparing against the source: a name is freed before its trait is read, and error nodes are
// compared by address. The view factory serves as the counterpart whose error unit must equal the
// copied one.
const UnitFactory& Factory() { return *GetInMemoryUnitFactory(); }

// Each row pairs a creator with the kind its unit must report. The values hardly matter, since
// only the kind and the empty trait set are checked; a new kind is covered once it gets its own
// row.
TEST(InMemoryUnitFactory, MakesUnitsOfEveryKindWithoutTraits) {
  const struct {
    ValueKind kind;
    std::function<UnitPtr(const UnitFactory&)> make;
  } cases[] = {
      {kNil, [](const UnitFactory& f) { return f.CreateNil(); }},
      {kBoolean, [](const UnitFactory& f) { return f.CreateBoolean(true); }},
      {kByte, [](const UnitFactory& f) { return f.CreateByte(1); }},
      {kSByte, [](const UnitFactory& f) { return f.CreateSByte(-1); }},
      {kWord, [](const UnitFactory& f) { return f.CreateWord(1); }},
      {kSWord, [](const UnitFactory& f) { return f.CreateSWord(-1); }},
      {kDword, [](const UnitFactory& f) { return f.CreateDword(1); }},
      {kSDword, [](const UnitFactory& f) { return f.CreateSDword(-1); }},
      {kQword, [](const UnitFactory& f) { return f.CreateQword(1); }},
      {kSQword, [](const UnitFactory& f) { return f.CreateSQword(-1); }},
      {kDouble, [](const UnitFactory& f) { return f.CreateDouble(1.5); }},
      {kBlob, [](const UnitFactory& f) { return f.CreateBlob({}); }},
      {kGuid, [](const UnitFactory& f) { return f.CreateGuid({}); }},
      {kString, [](const UnitFactory& f) { return f.CreateString(u""); }},
      {kError, [](const UnitFactory& f) { return f.CreateError(Common::Success); }},
      {kArray, [](const UnitFactory& f) { return f.CreateArray(); }},
      {kComposite, [](const UnitFactory& f) { return f.CreateComposite(); }},
  };
  for (const auto& c : cases) {
    const UnitPtr unit = c.make(Factory());
    EXPECT_EQ(Util::GetValueTypeIndex(*unit), c.kind);
    EXPECT_TRUE(Build::TraitTexts(*unit).empty()) << c.kind;
  }
}

TEST(InMemoryUnitFactory, ValuesAreReadAndReplacedThroughTheirInterfaces) {
  UnitPtr unit = Factory().CreateString(u"first text");
  // Without this using-declaration the single override below would hide the other Visit overloads
  // of the base.
  struct Replace final : Construction::NullVisitor {
    using NullVisitor::Visit;
    void Visit(Construction::ComplexValue<Common::String>& value) override { value.Set(u"2nd"); }
  } replace;
  unit->Accept(replace);
  EXPECT_EQ(Build::Text(*unit), "2nd");
}

// The expected sites name the line inside each holder, and the tag is the file's base plus that
// same line. Moving the check in a holder, say from 36 to 38, therefore means changing both
// numbers of its site here.
TEST(InMemoryUnitFactory, NullValuesOfTraitsAndPropertiesRaiseAtTheirHolders) {
  constexpr char kProperty[] = "enterprise/common/mek/property_holder";
  constexpr char kTrait[] = "enterprise/common/mek/trait_holder";
  Build::ExpectModuleError(
      [] { Factory().CreateProperty("p", nullptr); },
      {0xFA000B, kProperty, "PropertyHolder", 36, Common::Detail::FileLineTagBase(kProperty) + 36});
  Build::ExpectModuleError(
      [] { Factory().CreateTrait("t", nullptr); },
      {0xFA000B, kTrait, "TraitHolder", 37, Common::Detail::FileLineTagBase(kTrait) + 37});
}

TEST(InMemoryUnitFactory, NamesAreCopiedByTheirOwnRules) {
  // Static storage matters because a literal name keeps pointing at its array.
  static constexpr char kLiteral[] = "Literal";
  const Name literal(kLiteral);
  auto property = Factory().CreateProperty(literal, Factory().CreateNil());
  // Compares addresses, not characters: the property's name must still point at kLiteral itself.
  EXPECT_EQ(property->GetName().GetText(), kLiteral);
  EXPECT_EQ(property->GetName().GetHash(), literal.GetHash());

  // The name lives on the heap so that it can be destroyed before the trait is read; a trait that
  // had kept only the pointer would then read freed memory.
  auto name = std::make_unique<Name>(std::string("run-time"));
  auto trait = Factory().CreateTrait(*name, Factory().CreateNil());
  name.reset();
  EXPECT_STREQ(trait->GetName().GetText(), "run-time");
  EXPECT_EQ(trait->GetName().GetHash(), 0U);
}

TEST(InMemoryUnitFactory, ProcessWideFactoryIsOneAndUnitsOutliveTheirFactory) {
  EXPECT_EQ(GetInMemoryUnitFactory(), GetInMemoryUnitFactory());
  EXPECT_NE(GetViewUnitFactory(), nullptr);
  EXPECT_EQ(GetViewUnitFactory(), GetViewUnitFactory());

  auto shortLived = Construction::MakeInMemoryUnitFactory();
  UnitPtr unit = shortLived->CreateComposite();
  Build::SetProperty(*shortLived, *unit, "a", shortLived->CreateDword(3));
  // Everything below reads a unit and a property whose factory is already gone.
  shortLived.reset();
  EXPECT_EQ(Build::PropertyNames(*unit), std::vector<std::string>{"a"});
}

// The result points into the visited unit, so the caller must keep that unit alive while using it.
const Common::Error& ErrorOf(const View::Unit& unit) {
  struct Reader final : View::NullVisitor {
    using NullVisitor::Visit;
    const Common::Error* error = nullptr;
    void Visit(const View::ComplexValue<Common::Error>& value) override { error = &value.Get(); }
  } reader;
  unit.Accept(reader);
  // Only the override above sets the pointer, so a unit of another kind leaves it null and ends
  // here instead of in a null dereference.
  if (reader.error == nullptr) throw std::logic_error("not an error unit");
  return *reader.error;
}

TEST(InMemoryUnitFactory, ErrorsAreStoredAsCopiesThatShareNoNodeWithTheCaller) {
  Common::Error cause(0x40011, "no such file", ERROR_LOCATION);
  Common::Error error = Common::TraceLevelErrorInfo::Make(0xFA000D, u"property \u00E4 missing",
                                                          Common::kErrorTraceLevel, ERROR_LOCATION);
  // The sub-error gives the chain something beyond its head, so a copy of the head alone would not
  // pass.
  error.AddSubError(cause);

  const UnitPtr unit = Factory().CreateError(error);
  const Common::Error& stored = ErrorOf(*unit);
  // Compares every node of one chain with every node of the other, since a copy could have a fresh
  // head and still share a later node.
  for (const Common::ErrorNode* copy = stored.GetHead(); copy; copy = copy->next) {
    for (const Common::ErrorNode* node = error.GetHead(); node; node = node->next) {
      EXPECT_NE(copy, node);
    }
  }
  EXPECT_EQ(stored.GetCode(), 0xFA000DU);
  EXPECT_EQ(stored.GetMessage(), u"property \u00E4 missing");
  EXPECT_EQ(stored.GetNumberField("TraceLevel"), 1);
  EXPECT_STREQ(stored.GetFieldNames(), "TraceLevel,$module");
  // File, function, line and tag must be those of the place where the error was first made, not of
  // the place that copied it.
  EXPECT_EQ(stored.GetHead()->line, error.GetHead()->line);
  EXPECT_STREQ(stored.GetHead()->file, error.GetHead()->file);
  EXPECT_STREQ(stored.GetHead()->function, error.GetHead()->function);
  EXPECT_EQ(stored.GetHead()->lineTag, error.GetHead()->lineTag);
  EXPECT_EQ(stored.GetSubError().GetCode(), 0x40011U);
  EXPECT_EQ(stored.GetSubError().GetMessage(), u"no such file");
  // The host's units keep the caller's chain itself; both hold the same error.
  EXPECT_TRUE(Util::AreValuesEqual(*unit, *GetViewUnitFactory()->CreateError(error)));

  // The temporary unit lives until the end of the full expression, so the returned reference is
  // still valid when IsSuccess runs.
  EXPECT_TRUE(ErrorOf(*Factory().CreateError(Common::Success)).IsSuccess());
}

}  // namespace
}  // namespace Mek
