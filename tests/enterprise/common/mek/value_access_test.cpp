// Tests of the typed value getters and setters: exact kinds only, and the two policies.
#include <gtest/gtest.h>

#include <cstdint>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_setter.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using Build::UnitPtr;

const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

// The message of the Mek::ModuleError that `action` throws; fails when it throws none.
template <typename Action>
Common::String ModuleErrorMessage(Action&& action) {
  // The code is checked here, so callers compare only the text. The message is returned by value
  // because the error object may end with its handler.
  try {
    action();
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
    return error.GetMessage();
  }
  ADD_FAILURE() << "no Mek::ModuleError";
  // The empty string also fails the caller's comparison, since every expected message has text.
  return {};
}

// Numbers and bool come back by value; blob, GUID and error come back as pointers, hence the
// dereferences. Several values need the full width of their type: 200 does not fit a signed byte,
// 60000 a signed word, nor 1 << 40 a dword.
TEST(UnitValueGetter, EachTypeReadsExactlyItsKind) {
  const Common::Guid guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const Common::Error error(0x40001, "e", ERROR_LOCATION);
  EXPECT_EQ(Util::GetUnitValue<bool>(*Memory().CreateBoolean(true)), true);
  EXPECT_EQ(Util::GetUnitValue<std::uint8_t>(*Memory().CreateByte(200)), 200);
  EXPECT_EQ(Util::GetUnitValue<std::uint16_t>(*Memory().CreateWord(60000)), 60000);
  EXPECT_EQ(Util::GetUnitValue<std::int16_t>(*Memory().CreateSWord(-2)), -2);
  EXPECT_EQ(Util::GetUnitValue<std::uint32_t>(*Memory().CreateDword(0xFFFFFFFF)), 0xFFFFFFFFu);
  EXPECT_EQ(Util::GetUnitValue<std::int32_t>(*Memory().CreateSDword(-3)), -3);
  EXPECT_EQ(Util::GetUnitValue<std::uint64_t>(*Memory().CreateQword(1ULL << 40)), 1ULL << 40);
  EXPECT_EQ(Util::GetUnitValue<std::int64_t>(*Memory().CreateSQword(-4)), -4);
  EXPECT_EQ(Util::GetUnitValue<double>(*Memory().CreateDouble(0.5)), 0.5);
  EXPECT_EQ(*Util::GetUnitValue<Blob>(*Memory().CreateBlob({1, 2})), (Blob{1, 2}));
  EXPECT_EQ(Util::GetUnitValue<Common::Guid>(*Memory().CreateGuid(guid))->data1, 1u);
  EXPECT_EQ(Util::GetUnitValue<Common::Error>(*Memory().CreateError(error))->GetCode(), 0x40001u);
}

// No conversion takes place, not even a lossless one: a dword 5 is not readable as a qword.
// GetUnitValue throws on such a mismatch, while GetUnitValueOr returns the caller's value, here 9.
TEST(UnitValueGetter, MismatchThrowsOrGivesTheFailSafeValue) {
  const UnitPtr qword = Memory().CreateQword(5);
  const UnitPtr dword = Memory().CreateDword(5);
  const UnitPtr composite = Memory().CreateComposite();
  EXPECT_EQ(ModuleErrorMessage([&] { Util::GetUnitValue<std::uint32_t>(*qword); }),
            u"Type mismatch: expected dword, found qword.");
  EXPECT_EQ(ModuleErrorMessage([&] { Util::GetUnitValue<std::uint64_t>(*dword); }),
            u"Type mismatch: expected qword, found dword.");
  EXPECT_EQ(ModuleErrorMessage([&] { Util::GetUnitValue<Common::String>(*composite); }),
            u"Type mismatch: expected string, found composite.");
  EXPECT_EQ(Util::GetUnitValueOr<std::uint32_t>(*qword, 7), 7u);
  // A unit that reports no value is a mismatch too, never a silent zero.
  const auto none = Mek::Test::NoValue();
  // The message names other kinds by word but shows a unit without a value as the number 17.
  EXPECT_EQ(ModuleErrorMessage([&] { Util::GetUnitValue<std::uint32_t>(*none); }),
            u"Type mismatch: expected dword, found 17.");
  EXPECT_EQ(Util::GetUnitValueOr<std::uint32_t>(*none, 7), 7u);
  EXPECT_EQ(Util::GetUnitValueOr<std::uint32_t>(*dword, 7), 5u);
  EXPECT_EQ(Util::GetUnitValueOr<std::uint64_t>(*dword, 9), 9u);
}

// Both reads give the same address, so the getter hands out the string held by the unit, not a
// copy. With pointers, null can serve as the fail-safe value and mark a mismatch.
TEST(UnitValueGetter, StringsAreReadByAddress) {
  const UnitPtr nil = Memory().CreateNil();
  const UnitPtr text = Memory().CreateString(u"abc");
  EXPECT_EQ(Util::GetUnitValueOr<Common::String>(*nil, nullptr), nullptr);
  const Common::String* read = Util::GetUnitValueOr<Common::String>(*text, nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read, u"abc");
  EXPECT_EQ(read, Util::GetUnitValue<Common::String>(*text));
}

TEST(UnitValueGetter, UnitWithoutValueKeepsTheInitialResult) {
  const UnitPtr none = Mek::Test::NoValue();
  // Differs from the initial 42 on purpose: a result of 0 would mean that the mismatch path had
  // run.
  const std::uint32_t failSafe = 0;
  Util::Detail::UnitValueGetter<std::uint32_t> getter(42, failSafe);
  View::Detail::UnitVisitorAdaptor adaptor(getter);
  // Accept has no value to pass on, so the getter is never given one and keeps its 42. The result
  // is read from the getter, not from the adaptor around it.
  none->Accept(adaptor);
  EXPECT_EQ(getter.GetResult(), 42u);
}

// A setter never changes the kind of a unit. On a mismatch it throws and the old value stays, as
// the reads of qword 2 and of "t" after the failed calls show.
TEST(ValueSetter, ReplacesOnlyItsOwnKind) {
  UnitPtr dword = Memory().CreateDword(1);
  UnitPtr qword = Memory().CreateQword(2);
  UnitPtr text = Memory().CreateString(u"t");
  UnitPtr guidUnit = Memory().CreateGuid({});
  // The type is spelled out because a bare 9 is an int and would select the signed setter. The
  // GUID calls below can leave it to deduction.
  Util::SetUnitValue<std::uint32_t>(*dword, 9);
  EXPECT_EQ(Util::GetUnitValue<std::uint32_t>(*dword), 9u);
  // Unlike the getter's message, this one names neither kind, though both carry the code 0xFA000A.
  const Common::String kindless = u"The unit holds a value of another kind.";
  EXPECT_EQ(ModuleErrorMessage([&] { Util::SetUnitValue<std::uint32_t>(*qword, 9); }), kindless);
  EXPECT_EQ(Util::GetUnitValue<std::uint64_t>(*qword), 2u);

  const Common::Guid guid{7, 0, 0, {}};
  EXPECT_EQ(ModuleErrorMessage([&] { Util::SetUnitValue(*text, guid); }), kindless);
  EXPECT_EQ(*Util::GetUnitValue<Common::String>(*text), u"t");
  Util::SetUnitValue(*guidUnit, guid);
  EXPECT_EQ(Util::GetUnitValue<Common::Guid>(*guidUnit)->data1, 7u);
}

}  // namespace
}  // namespace Mek
