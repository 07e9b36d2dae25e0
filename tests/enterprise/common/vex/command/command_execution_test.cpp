// Tests of command execution: the calls on the context, the specific, the context binding,
// the cancel-handler registration, failures of every kind and the stub context.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "enterprise/common/async/error.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/vex/command/activity_context_stub.h"
#include "enterprise/common/vex/command/command_base.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "enterprise/common/vex/command/command_logic.h"
#include "enterprise/common/vex/utils/not_supported_yet.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using Calls = std::vector<std::string>;
using VexTest::ChainOf;
using VexTest::ErrorTraceSink;
using VexTest::TestCommand;
using VexTest::TestHost;

const Mek::Construction::UnitFactory& Factory() { return *Mek::GetInMemoryUnitFactory(); }

TEST(CommandExecutionTest, PlainCommandAsksOnlyForHostServicesTwiceAndRegistersItsHandler) {
  TestHost host;
  TestCommand command;
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(command.runs, 1);
  EXPECT_EQ(host.context.GetCalls(), (Calls{"GetHostServices", "SetCancelHandler",
                                            "GetHostServices", "ClearCancelHandler"}));
  EXPECT_FALSE(host.context.HasCancelHandler());
}

TEST(CommandExecutionTest, RefusedCancelHandlerFailsTheRunBeforeAnyLockBatch) {
  TestHost host;
  host.context.FailSetCancelHandler();
  TestCommand command;
  command.lockNames = {u"a"};

  const Common::Error result = command.Execute(host.context);
  EXPECT_EQ(ChainOf(result),
            (std::vector<std::uint32_t>{kCommandFailed, HostAgent::kContextFailure}));
  EXPECT_EQ(command.runs, 0);
  EXPECT_EQ(host.context.GetCalls(),
            (Calls{"GetHostServices", "SetCancelHandler", "GetActivityData"}));
  EXPECT_TRUE(host.registry.GetLockManager().GetEvents().empty());
}

TEST(CommandExecutionTest, FailedWithdrawalOfTheHandlerIsTracedAndTheResultStays) {
  ErrorTraceSink sink;
  TestHost host;
  host.context.FailClearCancelHandler();
  TestCommand command;

  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  const auto errors = sink.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, 1);
  EXPECT_EQ(errors[0].error.GetCode(), HostAgent::kContextFailure);
}

TEST(CommandExecutionTest, StringSpecificIsTracedOnceAndHandedOverUnchanged) {
  ErrorTraceSink sink;
  TestHost host;
  TestCommand command;
  const std::shared_ptr<const Mek::View::Unit> specific = Factory().CreateString(u"plain");
  command.specific = [&] { return specific; };
  const Mek::View::Unit* received = nullptr;
  host.context.onSpecific = [&](const Mek::View::Unit& unit) { received = &unit; };

  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(received, specific.get());
  const auto errors = sink.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].level, 1);
  const Common::Error& traced = errors[0].error;
  EXPECT_EQ(traced.GetCode(), kSpecificNotComposite);
  EXPECT_EQ(traced.GetMessage(),
            u"The specific of the command 'TestCommand' is not a composite unit.");
  EXPECT_STREQ(traced.GetFieldNames(), "TraceLevel,$module");
  EXPECT_EQ(traced.GetNumberField("TraceLevel"), 1);
  EXPECT_STREQ(traced.GetHead()->function, "ResetSpecific");
  EXPECT_STREQ(traced.GetHead()->file, "enterprise/common/vex/command/command");
}

TEST(CommandExecutionTest, ArgumentReachesTheHostAsSpecificWithItsCategory) {
  TestHost host;
  TestCommand command;
  command.business = false;
  command.SetArgument(Factory().CreateComposite(), &Factory());
  std::unique_ptr<Mek::Construction::Unit> received;
  host.context.onSpecific = [&](const Mek::View::Unit& unit) {
    received = Mek::Util::CopyUnit(unit, Factory());
  };

  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  std::unique_ptr<Mek::Construction::Unit> expected = Factory().CreateComposite();
  Mek::Util::AddProperty(*expected, Mek::Name("Argument"), Factory().CreateComposite(), Factory());
  Mek::Util::AddProperty(*expected, Mek::Name("Specific"),
                         Factory().CreateString(u"Infrastructural"), Factory());
  ASSERT_TRUE(received);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*received, *expected));
  EXPECT_EQ(host.context.GetCalls().front(), "SetSpecific");
}

TEST(CommandExecutionTest, RunBindsTheContextAndANestedRunRestoresTheOuterOne) {
  TestHost outer;
  TestHost inner;
  TestCommand command;
  std::vector<ActivityContext*> seen;
  command.runLogic = [&] {
    seen.push_back(&command.GetActivityContext());
    if (command.runs == 1) {
      EXPECT_TRUE(command.Execute(inner.context).IsSuccess());
      seen.push_back(&command.GetActivityContext());
    }
  };

  EXPECT_EQ(&command.GetActivityContext(), &GetActivityContextStub());
  EXPECT_TRUE(command.Execute(outer.context).IsSuccess());
  EXPECT_EQ(seen, (std::vector<ActivityContext*>{&outer.context, &inner.context, &outer.context}));
  EXPECT_EQ(&command.GetActivityContext(), &GetActivityContextStub());
}

// A command whose work gives a result unit.
class ResultCommand final : public CommandLogic {
 public:
  Common::String GetName() override { return u"ResultCommand"; }
  Common::Guid GetTypeId() override { return VexTest::kTypeId; }
  std::unique_ptr<Mek::Construction::Unit> Process() override { return Factory().CreateDword(42); }
};

TEST(CommandExecutionTest, ResultOfTheWorkGoesToTheContextOfTheRun) {
  TestHost host;
  ResultCommand command;
  std::unique_ptr<Mek::Construction::Unit> received;
  host.context.onResult = [&](const Mek::View::Unit& unit) {
    received = Mek::Util::CopyUnit(unit, Factory());
  };
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  ASSERT_TRUE(received);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*received, *Factory().CreateDword(42)));
}

TEST(CommandExecutionTest, ForeignExceptionsAreAnsweredAsFailuresAfterTheCleanUp) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    std::uint32_t subError;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, Common::kOutOfMemoryErrorCode},
      {"runtime_error", [] { throw std::runtime_error("boom"); }, Async::kStdExceptionThrown},
      {"int", [] { throw 7; }, Async::kUnknownExceptionThrown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    TestCommand command;
    command.lockNames = {u"a"};
    command.runLogic = c.thrower;
    const Common::Error result = command.Execute(host.context);
    EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandFailed, c.subError}));
    EXPECT_EQ(host.context.GetCalls().back(), "GetActivityData");
    EXPECT_FALSE(host.context.HasCancelHandler());
    EXPECT_FALSE(host.registry.GetLockManager().IsHeld(u"a"));
    EXPECT_EQ(&command.GetActivityContext(), &GetActivityContextStub());
  }
}

// Each operation of the stub that gives the error, with how it gives it.
TEST(ActivityContextStubTest, OperationsWithoutHostAnswerNotSupportedYet) {
  ActivityContextStub& stub = GetActivityContextStub();
  const auto thrown = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const Common::Error& error) {
      return error;
    }
    return Common::Error();
  };
  CancelHandlerStack handler;
  const std::shared_ptr<const Mek::View::Unit> unit = Factory().CreateNil();
  struct Case {
    const char* operation;
    Common::Error error;
  };
  const Case cases[] = {
      {"9 ReportPartialResult", stub.ReportPartialResult(*unit)},
      {"11 GetInitiatorName", thrown([&] { stub.GetInitiatorName(); })},
      {"12 GetHostServices", thrown([&] { stub.GetHostServices(); })},
      {"13 GetCancelInfo", thrown([&] { stub.GetCancelInfo(); })},
      {"14 SetCancelHandler", stub.SetCancelHandler(handler)},
      {"15 ClearCancelHandler", stub.ClearCancelHandler()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(c.error.GetCode(), kNotSupportedYet);
    EXPECT_EQ(c.error.GetMessage(), u"The operation is not supported yet.");
    EXPECT_STREQ(c.error.GetFieldNames(), "$module");
    ASSERT_NE(c.error.GetHead(), nullptr);
    EXPECT_STREQ(c.error.GetHead()->function, "NotSupportedYet");
    EXPECT_STREQ(c.error.GetHead()->file, "enterprise/common/vex/utils/not_supported_yet");
  }
  EXPECT_EQ(stub.GetActivityData(), nullptr);
  EXPECT_EQ(stub.GetInputData(), nullptr);
  EXPECT_EQ(stub.GetActivityId(), Common::Guid{});
  stub.SetResult(*unit);
  stub.SetSpecific(*unit);
}

}  // namespace
}  // namespace Vex
