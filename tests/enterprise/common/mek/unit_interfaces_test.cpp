// Tests that the virtual operations of the model's interfaces sit in their fixed slots.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "enterprise/common/mek/composite_pair_walk.h"
#include "enterprise/common/mek/pairwise_walks.h"
#include "enterprise/common/mek/unit_factory.h"

namespace Mek {
namespace {

// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + the operation's byte
// offset in the virtual table; slots 0 and 1 are the two destructors.
template <typename MemberPointer>
std::ptrdiff_t SlotOf(MemberPointer member) {
  static_assert(sizeof(MemberPointer) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  EXPECT_EQ(words[0] % static_cast<std::ptrdiff_t>(sizeof(void*)), 1) << "not virtual";
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

template <typename Class, typename Signature>
using Member = Signature Class::*;

// The name and the slot of one overload.
#define SLOT(Class, Signature, member) \
#Class "::" #member, SlotOf(static_cast <Member <Class, Signature>>(&Class::member))

TEST(UnitInterfacesTest, OperationsSitInTheirSlots) {
  using Index = std::uint64_t;
  const struct {
    const char* what;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
  } cases[] = {
      {SLOT(View::Unit, void(View::UnitReader&) const, Accept), 2},
      {SLOT(View::Unit, const View::Traits&() const, GetTraits), 3},
      {SLOT(Modification::Unit, void(Modification::UnitWriter&), Accept), 4},
      {SLOT(Construction::Unit, void(Construction::UnitBuilder&), Accept), 5},
      {SLOT(Construction::Unit, Construction::Traits & (), GetTraits), 6},
      {SLOT(View::ScalarValue<double>, double() const, Get), 2},
      {SLOT(Modification::ScalarValue<double>, void(double), Set), 3},
      {SLOT(View::ComplexValue<Blob>, const Blob&() const, Get), 2},
      {SLOT(Modification::ComplexValue<Blob>, void(const Blob&), Set), 3},
      {SLOT(View::ArrayValue, bool() const, IsEmpty), 2},
      {SLOT(View::ArrayValue, Index() const, Size), 3},
      {SLOT(View::ArrayValue, void(ItemProcessor<const View::Unit>&) const, Front), 4},
      {SLOT(View::ArrayValue, void(ItemProcessor<const View::Unit>&) const, Back), 5},
      {SLOT(View::ArrayValue, void(Index, ItemProcessor<const View::Unit>&) const, At), 6},
      {SLOT(View::ArrayValue, void(ItemProcessor<const View::Unit>&) const, ForEach), 7},
      {SLOT(Modification::ArrayValue, void(), Clear), 8},
      {SLOT(Modification::ArrayValue, void(Index, const View::Unit&), Insert), 9},
      {SLOT(Modification::ArrayValue, void(Index), Remove), 10},
      {SLOT(Modification::ArrayValue, void(ItemProcessor<Modification::Unit>&), Front), 11},
      {SLOT(Modification::ArrayValue, void(ItemProcessor<Modification::Unit>&), Back), 12},
      {SLOT(Modification::ArrayValue, void(const View::Unit&), PushBack), 13},
      {SLOT(Modification::ArrayValue, void(const View::Unit&), PushFront), 14},
      {SLOT(Modification::ArrayValue, void(), PopBack), 15},
      {SLOT(Modification::ArrayValue, void(), PopFront), 16},
      {SLOT(Modification::ArrayValue, void(Index, ItemProcessor<Modification::Unit>&), At), 17},
      {SLOT(Modification::ArrayValue, void(ItemProcessor<Modification::Unit>&), ForEach), 18},
      {SLOT(Construction::ArrayValue, void(Index, std::unique_ptr<Construction::Unit>), Insert),
       19},
      {SLOT(Construction::ArrayValue, void(ItemProcessor<Construction::Unit>&), Front), 20},
      {SLOT(Construction::ArrayValue, void(ItemProcessor<Construction::Unit>&), Back), 21},
      {SLOT(Construction::ArrayValue, void(std::unique_ptr<Construction::Unit>), PushBack), 22},
      {SLOT(Construction::ArrayValue, void(std::unique_ptr<Construction::Unit>), PushFront), 23},
      {SLOT(Construction::ArrayValue, void(Index, ItemProcessor<Construction::Unit>&), At), 24},
      {SLOT(Construction::ArrayValue, void(ItemProcessor<Construction::Unit>&), ForEach), 25},
      {SLOT(View::CompositeValue, void(ItemProcessor<const View::Property>&) const, ForEach), 2},
      {SLOT(View::CompositeValue, bool(const Name&, ItemProcessor<const View::Property>&) const,
            Find),
       3},
      {SLOT(View::CompositeValue, PropertyEnumerator<const View::Property>() const, Enumerate), 4},
      {SLOT(Modification::CompositeValue, void(ItemProcessor<Modification::Property>&), ForEach),
       5},
      {SLOT(Modification::CompositeValue, bool(const Name&, ItemProcessor<Modification::Property>&),
            Find),
       6},
      {SLOT(Construction::CompositeValue, void(ItemProcessor<Construction::Property>&), ForEach),
       7},
      {SLOT(Construction::CompositeValue, bool(const Name&, ItemProcessor<Construction::Property>&),
            Find),
       8},
      {SLOT(Construction::CompositeValue, void(std::unique_ptr<Construction::Property>), Set), 9},
      {SLOT(Construction::CompositeValue, void(const Name&), Remove), 10},
      {SLOT(Construction::CompositeValue, PropertyEnumerator<Construction::Property>(), Enumerate),
       11},
      {SLOT(View::Property, const Name&() const, GetName), 2},
      {SLOT(View::Property, const View::Unit&() const, GetValue), 3},
      {SLOT(Modification::Property, Modification::Unit & (), GetValue), 4},
      {SLOT(Construction::Property, Construction::Unit & (), GetValue), 4},
      {SLOT(View::Trait, const Name&() const, GetName), 2},
      {SLOT(View::Trait, const View::Unit&() const, GetValue), 3},
      {SLOT(View::Traits, void(ItemProcessor<const View::Trait>&) const, ForEach), 2},
      {SLOT(View::Traits, void(const Name&, ItemProcessor<const View::Trait>&) const, ForEachNamed),
       3},
      {SLOT(Construction::Traits, void(std::unique_ptr<View::Trait>), Add), 4},
      {SLOT(Construction::Traits, std::uint32_t(const Name&), Remove), 5},
      {SLOT(ItemProcessor<const View::Unit>, bool(const View::Unit&), Process), 2},
      {SLOT(Construction::UnitFactory, std::unique_ptr<Construction::Unit>() const, CreateNil), 2},
      {SLOT(Construction::UnitFactory, std::unique_ptr<Construction::Unit>(double) const,
            CreateDouble),
       12},
      {SLOT(Construction::UnitFactory,
            std::unique_ptr<Construction::Unit>(const Common::Error&) const, CreateError),
       16},
      {SLOT(Construction::UnitFactory, std::unique_ptr<Construction::Unit>() const,
            CreateComposite),
       18},
      {SLOT(Construction::UnitFactory,
            std::unique_ptr<View::Trait>(const Name&, std::unique_ptr<Construction::Unit>) const,
            CreateTrait),
       19},
      {SLOT(Construction::UnitFactory,
            std::unique_ptr<Construction::Property>(const Name&,
                                                    std::unique_ptr<Construction::Unit>) const,
            CreateProperty),
       20},
      {SLOT(Util::CompositePropertyWalker, bool(const View::Property&, const View::Property&),
            ProcessPair),
       2},
      {SLOT(Util::UnitTraitsWalker, bool(const View::Trait&), ProcessLeftOnly), 3},
      {SLOT(Util::ArrayElementsWalker, bool(const View::Unit&), ProcessRightOnly), 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.slot, c.expected) << c.what;
}

// Every visitor and the factory have one operation per kind at slot kind + 2.
TEST(UnitInterfacesTest, VisitsFollowTheKindOrder) {
#define CHECK_VISIT_SLOTS(kind, Value)                                                     \
  EXPECT_EQ(SlotOf(static_cast<void (View::UnitReader::*)(const View::Value&)>(            \
                &View::UnitReader::Visit)),                                                \
            kind + 2);                                                                     \
  EXPECT_EQ(SlotOf(static_cast<void (Modification::UnitWriter::*)(Modification::Value&)>(  \
                &Modification::UnitWriter::Visit)),                                        \
            kind + 2);                                                                     \
  EXPECT_EQ(SlotOf(static_cast<void (Construction::UnitBuilder::*)(Construction::Value&)>( \
                &Construction::UnitBuilder::Visit)),                                       \
            kind + 2);
  MEK_FOR_EACH_VALUE_INTERFACE(CHECK_VISIT_SLOTS)
#undef CHECK_VISIT_SLOTS
  using Factory = Construction::UnitFactory;
  EXPECT_EQ(SlotOf(&Factory::CreateBoolean), kBoolean + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateByte), kByte + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateSByte), kSByte + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateWord), kWord + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateSWord), kSWord + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateDword), kDword + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateSDword), kSDword + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateQword), kQword + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateSQword), kSQword + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateBlob), kBlob + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateGuid), kGuid + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateString), kString + 2);
  EXPECT_EQ(SlotOf(&Factory::CreateArray), kArray + 2);
}

}  // namespace
}  // namespace Mek
