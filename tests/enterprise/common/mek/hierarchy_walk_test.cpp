// Tests of the walk of unit trees as event streams under the value-first and other guides.
#include "enterprise/common/mek/hierarchy_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

namespace Units = ::Mek::Test;
using Events = std::vector<std::string>;

// Each event as its name and, for values, a text of the value.
class RecordingWalker final : public UnitWalker {
 public:
  Events events;

  void BeginUnit() override { events.push_back("Begin"); }
  void EndUnit() override { events.push_back("End"); }
  void Property(const Name& name) override { Add("Property", name.GetText()); }
  void Trait(const Name& name) override { Add("Trait", name.GetText()); }
  void Nil() override { events.push_back("Nil"); }
  void Boolean(bool value) override { Add("Boolean", std::to_string(value)); }
  void Byte(std::uint8_t value) override { Add("Byte", std::to_string(value)); }
  void SByte(std::int8_t value) override { Add("SByte", std::to_string(value)); }
  void Word(std::uint16_t value) override { Add("Word", std::to_string(value)); }
  void SWord(std::int16_t value) override { Add("SWord", std::to_string(value)); }
  void DWord(std::uint32_t value) override { Add("DWord", std::to_string(value)); }
  void SDWord(std::int32_t value) override { Add("SDWord", std::to_string(value)); }
  void QWord(std::uint64_t value) override { Add("QWord", std::to_string(value)); }
  void SQWord(std::int64_t value) override { Add("SQWord", std::to_string(value)); }
  void Double(double value) override { Add("Double", std::to_string(value)); }
  void Blob(const ::Mek::Blob& value) override { Add("Blob", std::to_string(value.size())); }
  void Guid(const Common::Guid& value) override { Add("Guid", Common::GuidToString(value)); }
  void String(const Common::String& value) override {
    Add("String", Common::Utf16ToUtf8String(value.c_str()));
  }
  void Error(const Common::Error& value) override { Add("Error", std::to_string(value.GetCode())); }
  void Array() override { events.push_back("Array"); }
  void Composite() override { events.push_back("Composite"); }

 private:
  void Add(const char* event, const std::string& value) {
    events.push_back(std::string(event) + " " + value);
  }
};

Events WalkValueFirst(const View::Unit& unit) {
  WalkValueFirstGuide guide = MakeWalkValueFirstGuide();
  RecordingWalker walker;
  WalkHierarchy(unit, guide, walker);
  return walker.events;
}

TEST(HierarchyWalkTest, ValueAndItsInsideComeBeforeTheTraits) {
  Units::UnitPtr unit =
      Units::WithTrait(Units::Composite({{"a", Units::Dword(1)}}), "Is", Units::String(u"X"));
  EXPECT_EQ(WalkValueFirst(*unit), (Events{"Composite", "Property a", "Begin", "DWord 1", "End",
                                           "Trait Is", "Begin", "String X", "End"}));
}

TEST(HierarchyWalkTest, NestedArraysAndTraitsOfItems) {
  Units::UnitPtr unit =
      Units::Array({Units::Array({Units::Dword(1), Units::Dword(2)}),
                    Units::WithTrait(Units::Nil(), "T",
                                     Units::WithTrait(Units::Bool(true), "U", Units::Nil()))});
  EXPECT_EQ(WalkValueFirst(*unit),
            (Events{"Array",     "Begin",   "Array", "Begin", "DWord 1", "End",     "Begin",
                    "DWord 2",   "End",     "End",   "Begin", "Nil",     "Trait T", "Begin",
                    "Boolean 1", "Trait U", "Begin", "Nil",   "End",     "End",     "End"}));
}

TEST(HierarchyWalkTest, OneValueEventOfTheUnitsKind) {
  const Events expected[] = {
      {"Nil"},
      {"Boolean 1"},
      {"Byte 1"},
      {"SByte -1"},
      {"Word 1"},
      {"SWord -1"},
      {"DWord 1"},
      {"SDWord -1"},
      {"QWord 1"},
      {"SQWord -1"},
      {"Double 0.500000"},
      {"Blob 1"},
      {"Guid 00000000-0000-0000-0000-000000000000"},
      {"String s"},
      {"Error 0"},
      {"Array"},
      {"Composite"},
  };
  std::vector<Units::UnitPtr> units = Units::OneOfEachKind();
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t kind = 0; kind < units.size(); ++kind) {
    EXPECT_EQ(WalkValueFirst(*units[kind]), expected[kind]) << "kind " << kind;
  }
  // A unit that reports no value gives no value event, only its frame.
  Units::UnitPtr composite = Units::Composite({{"a", Units::NoValue()}});
  EXPECT_EQ(WalkValueFirst(*composite), (Events{"Composite", "Property a", "Begin", "End"}));
}

// Traits first, and the members of containers only at the root.
class TraitsFirstRootOnlyGuide final : public TraitValueGuide {
 public:
  void Choose(TraitValueCrossroad& crossroad) override {
    const bool root = !rootSeen_;
    rootSeen_ = true;
    crossroad.WalkTraits();
    crossroad.WalkValue(root);
  }

 private:
  bool rootSeen_ = false;
};

TEST(HierarchyWalkTest, GuideChoosesOrderAndDescent) {
  Units::UnitPtr unit = Units::WithTrait(
      Units::Array({Units::Array({Units::Dword(1)}), Units::Dword(2)}), "Is", Units::Nil());
  TraitsFirstRootOnlyGuide guide;
  RecordingWalker walker;
  WalkHierarchy(*unit, guide, walker);
  EXPECT_EQ(walker.events, (Events{"Trait Is", "Begin", "Nil", "End", "Array", "Begin", "Array",
                                   "End", "Begin", "DWord 2", "End"}));
}

}  // namespace
}  // namespace Mek::Util
