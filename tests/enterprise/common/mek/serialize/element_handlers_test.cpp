// Tests of the reserved element names: containers, pointers, optional and polymorphic values.
#include "enterprise/common/mek/serialize/element_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/common/error.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/utils.h"
#include "tests/enterprise/common/mek/memory_builders.h"
#include "tests/enterprise/common/mek/serialize/deserializer_test_support.h"

namespace Mek::Serialization {
namespace {

using namespace Build;
using namespace Testing;

// A deserializer over `root` entered as "Root", and its frames.
class Reading {
 public:
  explicit Reading(const View::Unit& root) : reader_(CreateDeserializer(&root, 0, &F())) {
    reader_->EnterElement(Tag("Root"));
  }

  MekAwareDeserializer& operator*() const { return *reader_; }
  MekAwareDeserializer* operator->() const { return reader_.get(); }
  const MEKDeserializer::Frame& Current() const {
    return *static_cast<const MEKDeserializer&>(*reader_).GetCurrentFrame();
  }
  // Enters `name` and answers the unit it maps onto.
  const View::Unit* Enter(const std::string& name) {
    reader_->EnterElement(Tag(name));
    return Current().unit;
  }
  void Leave() { reader_->LeaveElement(); }

 private:
  std::unique_ptr<MekAwareDeserializer> reader_;
};

TEST(ElementHandlersTest, AContainerIsReadItemByItemAndThenAnswersItsOwnTag) {
  const UnitPtr root = Comp(Prop{"numbers", Arr(F().CreateSDword(5), F().CreateSDword(6))});
  const auto reader = CreateDeserializer(root.get(), 0, &F());
  const auto& frames = static_cast<const MEKDeserializer&>(*reader);
  reader->EnterElement(Tag("Root")).EnterElement(Tag("numbers")).EnterElement(Tag("vector"));
  EXPECT_EQ(frames.GetCurrentFrame()->path, "Root.numbers");
  EXPECT_EQ(frames.GetCurrentFrame()->itemCount, 2u);
  std::vector<int> items;
  while (reader->ReadElementTag() == Tag("item")) {
    int item = 0;
    reader->Load(Tag("item"), item);
    items.push_back(item);
  }
  EXPECT_EQ(items, (std::vector<int>{5, 6}));
  EXPECT_EQ(reader->ReadElementTag(), Tag("vector"));
  reader->LeaveElement().LeaveElement().LeaveElement();
  EXPECT_EQ(frames.GetCurrentFrame(), nullptr);
}

TEST(ElementHandlersTest, AnItemPastTheEndFailsAndStillConsumesItsIndex) {
  const UnitPtr root = Arr(Dw(1), Dw(2));
  Reading reading(*root);
  reading.Enter("list");
  const View::Unit* first = reading.Enter("item");
  reading.Leave();
  const View::Unit* second = reading.Enter("item");
  reading.Leave();
  EXPECT_EQ(first, GetArrayItem(*root, 0));
  EXPECT_EQ(second, GetArrayItem(*root, 1));
  try {
    reading.Enter("item");
    ADD_FAILURE() << "no error raised";
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Fu);
  }
  EXPECT_EQ(reading.Current().tag, Tag("list"));
  EXPECT_EQ(reading.Current().nextItem, 3u);
}

// An array that reports items but hands none over, as a foreign implementation might.
class SilentArrayUnit final : public View::Unit, View::ArrayValue, View::Traits {
 public:
  void Accept(View::UnitReader& reader) const override { reader.Visit(*this); }
  const View::Traits& GetTraits() const override { return *this; }

 private:
  bool IsEmpty() const override { return false; }
  std::uint64_t Size() const override { return 2; }
  void Front(ItemProcessor<const View::Unit>&) const override {}
  void Back(ItemProcessor<const View::Unit>&) const override {}
  void At(std::uint64_t, ItemProcessor<const View::Unit>&) const override {}
  void ForEach(ItemProcessor<const View::Unit>&) const override {}
  void ForEach(ItemProcessor<const View::Trait>&) const override {}
  void ForEachNamed(const Name&, ItemProcessor<const View::Trait>&) const override {}
};

TEST(ElementHandlersTest, ContainerNamesOnAnotherKindFailWithThePathAndTheUnitsLayout) {
  const UnitPtr root = Comp(Prop{"a", Dw(1)}, Prop{"b", Str(u"secret")});
  Reading reading(*root);
  const Common::Error vector = DeserializerErrorOf([&] { reading.Enter("vector"); });
  ExpectSite(vector, "ProcessContainer", 295);
  EXPECT_EQ(vector.GetMessage(), u"The unit at 'Root' is not an array, so it is no container.");
  EXPECT_EQ(Unit(vector), u"Root: composite {a: dword, b: string}");

  const Common::Error item = DeserializerErrorOf([&] { reading.Enter("item"); });
  ExpectSite(item, "ProcessContainerItem", 336);
  EXPECT_EQ(item.GetMessage(), u"The unit at 'Root' is not an array, so it has no items.");

  const SilentArrayUnit silent;
  Reading silentReading(silent);
  const Common::Error none = DeserializerErrorOf([&] { silentReading.Enter("item"); });
  ExpectSite(none, "ProcessContainerItem", 350);
  EXPECT_EQ(none.GetMessage(), u"The array at 'Root' hands over no item 0.");
  EXPECT_EQ(Unit(none), u"Root: array [2 items]");
  EXPECT_EQ(silentReading.Current().nextItem, 1u);
}

TEST(ElementHandlersTest, APointerNameNeedsAnIsReferenceTraitHoldingIt) {
  const UnitPtr onlyRaw = With(Comp(), "IsReference", Str(u"raw_ptr"));
  const UnitPtr both =
      With(With(Comp(), "IsReference", Str(u"raw_ptr")), "IsReference", Str(u"shared_ptr"));
  const UnitPtr dword = With(Comp(), "IsReference", Dw(1));

  Reading raw(*onlyRaw);
  const Common::Error refused = DeserializerErrorOf([&] { raw.Enter("shared_ptr"); });
  ExpectSite(refused, "ProcessIfReference", 366);
  EXPECT_EQ(refused.GetMessage(), u"The unit at 'Root' is no pointer of this kind.");
  EXPECT_EQ(raw.Enter("raw_ptr"), onlyRaw.get());

  Reading shared(*both);
  EXPECT_EQ(shared.Enter("shared_ptr"), both.get());
  EXPECT_EQ(shared.Current().path, "Root");
  EXPECT_EQ(shared.Enter("ptr_value"), both.get());

  Reading numeric(*dword);
  ExpectSite(DeserializerErrorOf([&] { numeric.Enter("raw_ptr"); }), "ProcessIfReference", 366);
}

TEST(ElementHandlersTest, AnOptionalNameNeedsAnIsOptionalTraitHoldingIt) {
  const UnitPtr optional =
      With(With(Dw(4), "IsOptional", Str(u"optional_type")), "is_init", F().CreateBoolean(true));
  Reading reading(*optional);
  ExpectSite(DeserializerErrorOf([&] { reading.Enter("optional"); }), "ProcessIfOptional", 424);
  EXPECT_EQ(reading.Enter("optional_type"), optional.get());
  bool initialized = false;
  reading->Load(Tag("is_init"), initialized);
  EXPECT_TRUE(initialized);
  unsigned int value = 0;
  reading->Load(Tag("value"), value);
  EXPECT_EQ(value, 4u);
}

TEST(ElementHandlersTest, ValueMapsOntoThePropertyValueOnlyOfARecursiveUnit) {
  const UnitPtr plain = Comp(Prop{"value", Dw(1)});
  const UnitPtr recursive = With(Comp(Prop{"value", Dw(1)}), "IsRecursive");
  const UnitPtr broken = With(Comp(), "IsRecursive");

  Reading plainReading(*plain);
  EXPECT_EQ(plainReading.Enter("value"), plain.get());

  Reading recursiveReading(*recursive);
  EXPECT_EQ(recursiveReading.Enter("value"),
            &Util::GetExistingProperty(*recursive, Name("value")).GetValue());
  EXPECT_EQ(recursiveReading.Current().path, "Root");

  Reading brokenReading(*broken);
  try {
    brokenReading.Enter("value");
    ADD_FAILURE() << "no error raised";
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Du);
  }
}

TEST(ElementHandlersTest, ObjectIsTheUnitItselfOnlyForAPolymorphicUnit) {
  UnitPtr member = Comp(Prop{"x", Dw(1)});
  const View::Unit* memberAddress = member.get();
  const UnitPtr record = Comp(Prop{"Object", std::move(member)});
  const UnitPtr polymorphic = With(Comp(Prop{"x", Dw(2)}), "IsPolymorph", Str(u"Class"));

  Reading plain(*record);
  EXPECT_EQ(plain.Enter("Object"), memberAddress);
  EXPECT_EQ(plain.Current().path, "Root.Object");

  Reading object(*polymorphic);
  EXPECT_EQ(object.Enter("Object"), polymorphic.get());
  EXPECT_EQ(object.Current().path, "Root");
  Common::String classId;
  object->Load(Tag("ClassID"), classId);
  EXPECT_EQ(classId, u"Class");
}

TEST(ElementHandlersTest, TraitNamesMapOntoTheFirstTraitOfTheNameOrFail) {
  const UnitPtr pointer = With(
      With(With(Comp(), "is_null", F().CreateBoolean(false)), "is_null", F().CreateBoolean(true)),
      "ptr_mark", Dw(17));
  Reading reading(*pointer);
  bool isNull = true;
  reading->Load(Tag("is_null"), isNull);
  EXPECT_FALSE(isNull);
  unsigned int mark = 0;
  reading->Load(Tag("ptr_mark"), mark);
  EXPECT_EQ(mark, 17u);

  const Common::Error classId = DeserializerErrorOf([&] { reading.Enter("ClassID"); });
  ExpectSite(classId, "ProcessTraitValue", 382);
  EXPECT_EQ(classId.GetMessage(), u"The unit at 'Root' has no trait 'IsPolymorph'.");
  EXPECT_EQ(Unit(classId), u"Root: composite {}");
  ExpectSite(DeserializerErrorOf([&] { reading.Enter("is_init"); }), "ProcessTraitValue", 382);
}

TEST(ElementHandlersTest, ANameDifferingFromAReservedOneInCaseIsAProperty) {
  const UnitPtr root = Comp(Prop{"Vector", Dw(1)}, Prop{"ITEM", Dw(2)}, Prop{"classid", Dw(3)});
  Reading reading(*root);
  for (const char* name : {"Vector", "ITEM", "classid"}) {
    EXPECT_EQ(reading.Enter(name),
              &Util::GetExistingProperty(*root, Name(std::string(name))).GetValue());
    EXPECT_EQ(reading.Current().path, std::string("Root.") + name);
    reading.Leave();
  }
  ExpectSite(DeserializerErrorOf([&] { reading.Enter("Shared_ptr"); }), "ProcessProperty", 326);
}

}  // namespace
}  // namespace Mek::Serialization
