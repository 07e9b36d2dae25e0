// Tests of the command class chain: the argument, the typed record, the specific and info,
// and the command's own cancel handler.
#include <gtest/gtest.h>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/vex/command/typified_command.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using VexTest::TestArgument;
using VexTest::TestCommand;

const Mek::Construction::UnitFactory& Factory() { return *Mek::GetInMemoryUnitFactory(); }

std::unique_ptr<Mek::Construction::Unit> CompositeWith(
    const Mek::Name& name, std::unique_ptr<Mek::Construction::Unit> value) {
  std::unique_ptr<Mek::Construction::Unit> composite = Factory().CreateComposite();
  Mek::Util::AddProperty(*composite, name, std::move(value), Factory());
  return composite;
}

TEST(CommandChainTest, SetArgumentRebuildsTheTypedRecordOverItsOwnCopy) {
  TestCommand command;
  command.SetArgument(CompositeWith(Mek::Name("ID"), Factory().CreateDword(7)), &Factory());

  const TestArgument& record = command.GetArgument();
  ASSERT_TRUE(Mek::Util::AreUnitsEqual(*record.Root(), *command.GetArgumentUnit()));
  EXPECT_NE(record.Root().get(), command.GetArgumentUnit());
  EXPECT_EQ(command.GetUnitFactory(), &Factory());
}

TEST(CommandChainTest, SetArgumentWithTheHeldUnitKeepsItAndStillTellsTheCommand) {
  TestCommand command;
  command.SetArgument(Factory().CreateComposite(), &Factory());
  Mek::Construction::Unit* held = const_cast<Mek::Construction::Unit*>(command.GetArgumentUnit());

  command.SetArgument(std::unique_ptr<Mek::Construction::Unit>(held), &Factory());
  EXPECT_EQ(command.GetArgumentUnit(), held);
  EXPECT_EQ(command.argumentsSet, 2);
}

TEST(CommandChainTest, SpecificOfAnEmptyCompositeArgumentHoldsItAsArgument) {
  TestCommand command;
  command.SetArgument(Factory().CreateComposite(), &Factory());

  const std::shared_ptr<const Mek::View::Unit> specific = command.GetSpecific();
  ASSERT_TRUE(specific);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(
      *specific, *CompositeWith(Mek::Name("Argument"), Factory().CreateComposite())))
      << Common::Utf16ToUtf8String(Mek::Util::PrintUnit(*specific).c_str());
}

TEST(CommandChainTest, InfoOfAnInfrastructuralCommandWithoutInfoSpecificCarriesOnlyItsCategory) {
  TestCommand command;
  command.business = false;
  command.description.clear();

  const CommandInfo info = command.GetInfo();
  EXPECT_EQ(info.typeId, VexTest::kTypeId);
  EXPECT_EQ(info.name, u"TestCommand");
  EXPECT_EQ(info.description, u"");
  ASSERT_TRUE(info.specific);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(
      *info.specific,
      *CompositeWith(Mek::Name("Specific"), Factory().CreateString(u"Infrastructural"))));
}

TEST(CommandChainTest, InfoKeepsAnInfoSpecificThatCarriesItsCategoryAndAddsItToACopyOtherwise) {
  TestCommand command;
  command.infoSpecific = CompositeWith(Mek::Name("Specific"), Factory().CreateString(u"Own"));
  EXPECT_EQ(command.GetInfo().specific, command.infoSpecific);

  command.infoSpecific = CompositeWith(Mek::Name("Other"), Factory().CreateDword(1));
  const std::shared_ptr<const Mek::View::Unit> specific = command.GetInfo().specific;
  std::unique_ptr<Mek::Construction::Unit> expected =
      CompositeWith(Mek::Name("Other"), Factory().CreateDword(1));
  Mek::Util::AddProperty(*expected, Mek::Name("Specific"), Factory().CreateString(u"Business"),
                         Factory());
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*specific, *expected));
  EXPECT_EQ(Mek::Util::FindProperty(*command.infoSpecific, Mek::Name("Specific")), nullptr);
}

// Counts its cancels.
class CountingItem final : public CancellableItem {
 public:
  void Cancel() override { ++cancels; }
  int cancels = 0;
};

TEST(CommandChainTest, CancelHandlerCancelsPendingItemsOnceAndCallsOnCancelEachTime) {
  TestCommand command;
  auto first = std::make_shared<CountingItem>();
  auto second = std::make_shared<CountingItem>();
  command.AddCancellable(first);
  command.AddCancellable(second);
  CommandBase::CommandCancelHandler handler(command);

  EXPECT_TRUE(handler.Cancel(Common::Success).IsSuccess());
  EXPECT_TRUE(handler.Cancel(Common::Success).IsSuccess());
  EXPECT_TRUE(handler.IsCancelled());
  EXPECT_EQ(first->cancels, 1);
  EXPECT_EQ(second->cancels, 1);
  EXPECT_EQ(command.cancels.load(), 2);
}

TEST(CommandChainTest, ProcessOfACommandWithoutResultRunsTheLogicAndMakesNoUnit) {
  TestCommand command;
  EXPECT_EQ(command.Process(), nullptr);
  EXPECT_EQ(command.runs, 1);
  EXPECT_EQ(MakeVoidResult(), nullptr);
}

}  // namespace
}  // namespace Vex
