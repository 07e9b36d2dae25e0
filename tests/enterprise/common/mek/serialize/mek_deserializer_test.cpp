// Tests of the unit deserializer: loaders, the element stack, versions, whole units, casts.
#include "enterprise/common/mek/serialize/mek_deserializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_kind.h"
#include "tests/enterprise/common/mek/memory_builders.h"
#include "tests/enterprise/common/mek/recording_factory.h"
#include "tests/enterprise/common/mek/serialize/deserializer_test_support.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Serialization {
namespace {

using namespace Build;
using namespace Testing;
using Mek::Test::RecordingFactory;

TEST(MekDeserializerTest, Load_AtTheRootLevelReadsTheRootWhateverTheName) {
  const UnitPtr version = Str(u"1.2.3.4");
  const auto reader = CreateDeserializer(version.get(), 0, &F());
  std::string text = "unchanged";
  reader->Load(Tag("Root"), text);
  EXPECT_EQ(text, "1.2.3.4");
  Common::String wide;
  reader->Load(Tag("anything"), wide);
  EXPECT_EQ(wide, u"1.2.3.4");

  const UnitPtr accented = Str(u"v\u00e9r\U0001F600");
  std::string utf8;
  CreateDeserializer(accented.get(), 0, &F())->Load(Tag("Root"), utf8);
  EXPECT_EQ(utf8, "v\xC3\xA9r\xF0\x9F\x98\x80");
}

TEST(MekDeserializerTest, Load_OfTextWithANulFailsAndLeavesTheTargetAsItWas) {
  const Common::String withNul(u"1.2\0.3", 6);
  const UnitPtr root = Comp(Prop{"Version", F().CreateString(withNul)});
  const auto reader = CreateDeserializer(root.get(), 0, &F());
  reader->EnterElement(Tag("Root"));
  std::string text = "unchanged";
  const Common::Error error = DeserializerErrorOf([&] { reader->Load(Tag("Version"), text); });
  ExpectSite(error, "Load", 770);
  EXPECT_EQ(error.GetMessage(), u"The text at 'Root.Version' contains a NUL character.");
  EXPECT_EQ(text, "unchanged");
  // The UTF-16 loader keeps the whole text.
  Common::String wide;
  reader->Load(Tag("Version"), wide);
  EXPECT_EQ(wide, withNul);
}

// Each loader against a unit of every kind: exactly its own kind loads, every other kind
// raises the type mismatch and leaves the target as it was.
struct LoaderCase {
  const char* name;
  std::uint32_t kind;
  // Loads from the deserializer into a target that starts at a value the unit does not hold;
  // `changed` tells afterwards, also when the load throws, whether the target changed.
  std::function<void(::Serialization::Deserializer&, bool& changed)> load;
};

bool operator==(const ::Serialization::SharedByteArray& a,
                const ::Serialization::SharedByteArray& b) {
  return a.size == b.size &&
         (a.size == 0 || std::equal(a.data.get(), a.data.get() + a.size, b.data.get()));
}

::Serialization::SharedByteArray SharedBytes(std::vector<unsigned char> bytes) {
  ::Serialization::SharedByteArray array;
  array.data.reset(new unsigned char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), array.data.get());
  array.size = bytes.size();
  return array;
}

template <typename T>
std::function<void(::Serialization::Deserializer&, bool&)> Loader(T initial) {
  return [initial](::Serialization::Deserializer& reader, bool& changed) {
    T target = initial;
    try {
      reader.Load(Tag("Root"), target);
    } catch (...) {
      changed = !(target == initial);
      throw;
    }
    changed = !(target == initial);
  };
}

TEST(MekDeserializerTest, Load_AcceptsExactlyOneKindForEachTarget) {
  Common::Guid guid;
  guid.data1 = 0x12345678;
  const LoaderCase cases[] = {
      {"bool", kBoolean, Loader<bool>(false)},
      {"unsigned char", kByte, Loader<unsigned char>(0)},
      {"Common::Guid", kGuid, Loader<Common::Guid>(guid)},
      {"Common::Error", kError, Loader<Common::Error>(Common::Error(0x40011, ERROR_LOCATION))},
      {"Common::String", kString, Loader<Common::String>(u"old")},
      {"unsigned int", kDword, Loader<unsigned int>(0)},
      {"double", kDouble, Loader<double>(0)},
      {"unsigned long long", kQword, Loader<unsigned long long>(0)},
      {"int", kSDword, Loader<int>(0)},
      {"long long", kSQword, Loader<long long>(0)},
      {"std::string", kString, Loader<std::string>("old")},
      {"short", kSWord, Loader<short>(0)},
      {"unsigned short", kWord, Loader<unsigned short>(0)},
      {"std::vector<unsigned char>", kBlob, Loader<std::vector<unsigned char>>({})},
      {"SharedByteArray", kBlob, Loader<::Serialization::SharedByteArray>(SharedBytes({4, 5}))},
  };
  const std::vector<UnitPtr> units = Mek::Test::OneOfEachKind();
  for (const LoaderCase& c : cases) {
    for (std::uint32_t kind = 0; kind < units.size(); ++kind) {
      SCOPED_TRACE(std::string(c.name) + " from " + Ascii(Util::GetValueKindName(kind)));
      const auto reader = CreateDeserializer(units[kind].get(), 0, &F());
      bool changed = false;
      if (kind == c.kind) {
        c.load(*reader, changed);
        EXPECT_TRUE(changed);
        continue;
      }
      try {
        c.load(*reader, changed);
        ADD_FAILURE() << "no error raised";
      } catch (const ModuleError& error) {
        EXPECT_EQ(error.GetCode(), 0xFA000Au);
      }
      EXPECT_FALSE(changed);
    }
  }
}

TEST(MekDeserializerTest, Load_OfAnErrorSharesTheStoredChain) {
  const UnitPtr unit = F().CreateError(Common::Error(0x40011, ERROR_LOCATION));
  Common::Error target(0x40004, ERROR_LOCATION);
  CreateDeserializer(unit.get(), 0, &F())->Load(Tag("Root"), target);
  EXPECT_EQ(target.GetHead(), Util::GetUnitValue<Common::Error>(*unit)->GetHead());
}

TEST(MekDeserializerTest, Load_OfASharedByteArrayMakesANewArrayOfTheBlobsLength) {
  const UnitPtr empty = F().CreateBlob({});
  const UnitPtr three = F().CreateBlob({7, 8, 9});
  ::Serialization::SharedByteArray target;
  target.data.reset(new unsigned char[5]);
  target.size = 5;
  const boost::shared_array<unsigned char> previous = target.data;

  CreateDeserializer(three.get(), 0, &F())->Load(Tag("Root"), target);
  ASSERT_EQ(target.size, 3u);
  EXPECT_EQ(std::vector<unsigned char>(target.data.get(), target.data.get() + 3),
            (std::vector<unsigned char>{7, 8, 9}));
  EXPECT_EQ(previous.use_count(), 1);

  CreateDeserializer(empty.get(), 0, &F())->Load(Tag("Root"), target);
  EXPECT_EQ(target.data, nullptr);
  EXPECT_EQ(target.size, 0u);
}

TEST(MekDeserializerTest, EnterElement_MapsTheFirstNameOntoTheRootAndLaterOnesOntoProperties) {
  const UnitPtr root = Comp(Prop{"Version", Str(u"7")}, Prop{"Inner", Comp(Prop{"x", Dw(3)})});
  const auto reader = CreateDeserializer(root.get(), 0, &F());
  const MEKDeserializer& frames = static_cast<const MEKDeserializer&>(*reader);
  EXPECT_EQ(frames.GetCurrentFrame(), nullptr);

  reader->EnterElement(Tag("Root"));
  EXPECT_EQ(frames.GetCurrentFrame()->unit, root.get());
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root");
  reader->EnterElement(Tag("Version"));
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root.Version");
  std::string version;
  reader->Load(Tag(""), version);
  EXPECT_EQ(version, "7");
  reader->LeaveElement();

  // An empty name maps onto the current unit with a copy of its frame.
  reader->EnterElement(Tag("Inner")).EnterElement(Tag(""));
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root.Inner");
  EXPECT_EQ(frames.GetCurrentFrame()->tag, Tag("Inner"));
  unsigned int x = 0;
  reader->Load(Tag("x"), x);
  EXPECT_EQ(x, 3u);
  reader->LeaveElement();
  EXPECT_EQ(frames.GetCurrentFrame()->tag, Tag("Inner"));
  reader->LeaveElement().LeaveElement();
  EXPECT_EQ(frames.GetCurrentFrame(), nullptr);
}

TEST(MekDeserializerTest, EnterElement_ThatFailsLeavesTheStackAsItWas) {
  const UnitPtr root =
      Comp(Prop{"Url", Str(u"http://user:password@host/")}, Prop{"List", Arr(Dw(1), Dw(2))});
  const auto reader = CreateDeserializer(root.get(), 0, &F());
  const MEKDeserializer& frames = static_cast<const MEKDeserializer&>(*reader);
  reader->EnterElement(Tag("Root"));

  const Common::Error missing = DeserializerErrorOf([&] { reader->EnterElement(Tag("url")); });
  ExpectSite(missing, "ProcessProperty", 326);
  EXPECT_EQ(missing.GetMessage(), u"There is no property 'url' at 'Root'.");
  EXPECT_EQ(Unit(missing), u"Root: composite {List: array, Url: string}");
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root");

  reader->EnterElement(Tag("Url"));
  const Common::Error scalar = DeserializerErrorOf([&] { reader->EnterElement(Tag("x")); });
  ExpectSite(scalar, "ProcessProperty", 313);
  EXPECT_EQ(scalar.GetMessage(),
            u"The unit at 'Root.Url' is not a composite, so it has no properties.");
  EXPECT_EQ(Unit(scalar), u"Root.Url: string");
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root.Url");

  reader->LeaveElement().EnterElement(Tag("List"));
  std::string text;
  const Common::Error array = DeserializerErrorOf([&] { reader->Load(Tag("x"), text); });
  EXPECT_EQ(Unit(array), u"Root.List: array [2 items]");
}

// The summary of the current unit that an element error carries.
Common::String UnitFieldOver(const View::Unit& root) {
  const auto reader = CreateDeserializer(&root, 0, &F());
  reader->EnterElement(Tag("Root"));
  return Unit(DeserializerErrorOf([&] { reader->EnterElement(Tag("?")); }));
}

TEST(MekDeserializerTest, UnitField_DescribesTheLayoutWithinTheBoundAndNeverAValue) {
  UnitPtr many = Comp();
  for (char c = 'a'; c <= 'z'; ++c) {
    Build::SetProperty(F(), *many, Name(std::string(12, c)), Str(u"secret"));
  }
  const Common::String unit = UnitFieldOver(*many);
  EXPECT_EQ(unit.size(), 256u);
  EXPECT_EQ(unit.substr(0, 41), u"Root: composite {aaaaaaaaaaaa: string, bb");
  EXPECT_EQ(unit.substr(253), u"...");
  EXPECT_EQ(unit.find(u"secret"), Common::String::npos);

  // "Root: composite {" takes 17 units, so the cut falls between the two surrogates.
  const UnitPtr straddling = Comp(Prop{Name(std::string(235, 'a') + "\xF0\x9F\x98\x80"), Dw(1)});
  const Common::String cut = UnitFieldOver(*straddling);
  EXPECT_EQ(cut, u"Root: composite {" + Common::String(235, u'a') + u"...");
}

TEST(MekDeserializerTest, CallsOutOfOrderFailWithTheDeserializersCode) {
  const UnitPtr unit = Dw(1);
  const auto reader = CreateDeserializer(unit.get(), 0, &F());
  ExpectSite(DeserializerErrorOf([&] { reader->ReadElementTag(); }), "ReadElementTag", 760);
  ExpectSite(DeserializerErrorOf([&] { reader->LeaveElement(); }), "LeaveElement", 750);

  const auto rootless = CreateDeserializer(nullptr, 0, &F());
  ExpectSite(DeserializerErrorOf([&] { rootless->EnterElement(Tag("Root")); }), "EnterElement",
             740);
  unsigned int value = 5;
  const Common::Error acquire = DeserializerErrorOf([&] { rootless->Load(Tag("Root"), value); });
  ExpectSite(acquire, "AcquireUnit", 527);
  EXPECT_EQ(acquire.GetMessage(), u"The element has no unit to read.");
  EXPECT_EQ(value, 5u);
}

TEST(MekDeserializerTest, GetSubjectVersion_ReadsOnlyAQwordVersionTrait) {
  const UnitPtr root = Comp(Prop{"plain", Dw(1)}, Prop{"dword", With(Dw(1), "Version", Dw(7))},
                            Prop{"qword", With(Dw(1), "Version", F().CreateQword(7))});
  const auto reader = CreateDeserializer(root.get(), 3, &F());
  EXPECT_EQ(reader->GetSubjectVersion(), 3u);
  reader->EnterElement(Tag("Root"));
  const std::pair<const char*, std::uint64_t> cases[] = {{"plain", 3}, {"dword", 3}, {"qword", 7}};
  for (const auto& [name, expected] : cases) {
    reader->EnterElement(Tag(name));
    EXPECT_EQ(reader->GetSubjectVersion(), expected) << name;
    reader->LeaveElement();
  }
}

TEST(MekDeserializerTest, ReadElementTag_AnswersClassIdOnceForAPolymorphicUnit) {
  const UnitPtr root = With(Comp(Prop{"x", Dw(1)}), "IsPolymorph", Str(u"Class"));
  const auto reader = CreateDeserializer(root.get(), 0, &F());
  ::Serialization::ElementTag tag("Root");
  tag.carried1 = 42;
  tag.carried4 = true;
  reader->EnterElement(tag);
  EXPECT_EQ(reader->ReadElementTag(), Tag("ClassID"));
  EXPECT_EQ(reader->ReadElementTag(), tag);
  EXPECT_EQ(reader->ReadElementTag(), tag);
}

TEST(MekDeserializerTest, LoadUnit_CopiesTheElementsUnitOrStoresNullForIsEmpty) {
  const UnitPtr root = Comp(Prop{"whole", With(Arr(Dw(1), Str(u"a")), "T", Dw(2))},
                            Prop{"none", With(Comp(Prop{"x", Dw(1)}), "IsEmpty")});
  const RecordingFactory factory;
  const auto reader = CreateDeserializer(root.get(), 0, &factory);
  EXPECT_EQ(reader->GetUnitFactory(), &factory);
  reader->EnterElement(Tag("Root"));

  std::unique_ptr<View::Unit> view;
  std::unique_ptr<Modification::Unit> modification;
  std::unique_ptr<Construction::Unit> construction = Dw(9);
  reader->LoadUnit(Tag("whole"), view).LoadUnit(Tag("whole"), modification);
  reader->LoadUnit(Tag("whole"), construction);
  const View::Unit& whole = Util::GetExistingProperty(*root, Name("whole")).GetValue();
  for (const View::Unit* copy : {static_cast<const View::Unit*>(view.get()),
                                 static_cast<const View::Unit*>(modification.get()),
                                 static_cast<const View::Unit*>(construction.get())}) {
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &whole);
    EXPECT_TRUE(Util::AreUnitsEqual(*copy, whole));
    EXPECT_TRUE(factory.Made(*copy));
  }
  reader->LoadUnit(Tag("none"), construction);
  EXPECT_EQ(construction, nullptr);
}

TEST(MekDeserializerTest, Cast_AnswersOnlyTheMekAwareDeserializerName) {
  const UnitPtr unit = Dw(1);
  const auto reader = CreateDeserializer(unit.get(), 0, &F());
  EXPECT_STREQ(typeid(MekAwareDeserializer*).name(),
               "PN3Mek13Serialization20MekAwareDeserializerE");
  const Common::DynamicCaster& caster = *reader;
  EXPECT_EQ(caster.Cast("PN3Mek13Serialization20MekAwareDeserializerE"),
            static_cast<const MekAwareDeserializer*>(reader.get()));
  EXPECT_EQ(caster.Cast(typeid(::Serialization::Deserializer*).name()), nullptr);
  EXPECT_EQ(caster.Cast(typeid(MEKDeserializer*).name()), nullptr);
  EXPECT_EQ(caster.Cast(nullptr), nullptr);
}

}  // namespace
}  // namespace Mek::Serialization
