// Tests of the result rules of a failed run, cancelled during its work or not.
#include <gtest/gtest.h>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/vex/command/command_base.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using VexTest::ChainOf;
using VexTest::TestCommand;
using VexTest::TestHost;

const Mek::Construction::UnitFactory& Factory() { return *Mek::GetInMemoryUnitFactory(); }

// Property under which DataWithAgent stores the agent's name. The "agent named" row gets its
// AgentName field only if the command reads this same property.
constexpr char kAgentProperty[] = "{ABD33027-EF4E-487e-83C3-E632AD9F8B4B}";

// A cause of 0 means no sub-error, so Failure(0x999) has a chain of one code, while Failure(0x999,
// kCommandCancelled) has the chain {0x999, kCommandCancelled}.
Common::Error Failure(std::uint32_t code, std::uint32_t cause = 0) {
  Common::Error failure(code, "the work failed", ERROR_LOCATION);
  if (cause != 0) failure.AddSubError(Common::Error(cause, "its cause", ERROR_LOCATION));
  return failure;
}

// Takes ownership of the name. A null name still gives a unit, only without the property. That
// differs from passing no activity data at all: the first ends in MakeFailResultWithName with an
// empty AgentName, the second in MakeFailResult without that field.
std::shared_ptr<const Mek::View::Unit> DataWithAgent(
    std::unique_ptr<Mek::Construction::Unit> name) {
  std::unique_ptr<Mek::Construction::Unit> data = Factory().CreateComposite();
  if (name) Mek::Util::AddProperty(*data, Mek::Name(kAgentProperty), std::move(name), Factory());
  return data;
}

// The rows pin the precedence of the rules. A cancelled or passed-on code anywhere in the chain
// lets the failure through unchanged, even when the activity was cancelled too. Otherwise a
// cancelled activity wraps the failure in the cancel result, and what remains is wrapped in
// kCommandFailed, so 0x999 becomes {kCommandFailed, 0x999}.
TEST(CommandResultTest, FailureOfTheWorkBecomesTheResultByTheRules) {
  struct Case {
    const char* name;
    Common::Error failure;
    bool cancelled;
    std::shared_ptr<const Mek::View::Unit> data;
    std::vector<std::uint32_t> chain;
    // Null when the failure comes back as thrown; the checks on the wrapping result are then
    // skipped.
    const char* function;
    const char* fieldNames;
    // Null leaves the field unchecked, while u"" demands that the field exists and is empty.
    const char16_t* agentName;
  };
  const Case cases[] = {
      {"cancelled code in the chain, cancelled",
       Failure(0x999, kCommandCancelled),
       true,
       nullptr,
       {0x999, kCommandCancelled},
       nullptr,
       nullptr,
       nullptr},
      {"cancelled code itself",
       Failure(kCommandCancelled),
       false,
       nullptr,
       {kCommandCancelled},
       nullptr,
       nullptr,
       nullptr},
      {"other failure, cancelled",
       Failure(0x999),
       true,
       nullptr,
       {kCommandCancelledByUser, 0x999},
       "MakeCancelledResult",
       "CommandID,UserName,$module",
       nullptr},
      {"passed on",
       Failure(kPassedOnFailure),
       false,
       nullptr,
       {kPassedOnFailure},
       nullptr,
       nullptr,
       nullptr},
      {"passed on in the chain",
       Failure(0x999, kPassedOnFailureToo),
       false,
       nullptr,
       {0x999, kPassedOnFailureToo},
       nullptr,
       nullptr,
       nullptr},
      {"no activity data",
       Failure(0x999),
       false,
       nullptr,
       {kCommandFailed, 0x999},
       "MakeFailResult",
       "CommandID,$module",
       nullptr},
      {"agent named",
       Failure(0x999),
       false,
       DataWithAgent(Factory().CreateString(u"agent-7")),
       {kCommandFailed, 0x999},
       "MakeFailResultWithName",
       "CommandID,AgentName,$module",
       u"agent-7"},
      {"agent not named",
       Failure(0x999),
       false,
       DataWithAgent(nullptr),
       {kCommandFailed, 0x999},
       "MakeFailResultWithName",
       "CommandID,AgentName,$module",
       u""},
      {"agent named by a number",
       Failure(0x999),
       false,
       DataWithAgent(Factory().CreateDword(7)),
       {kCommandFailed, 0x999},
       "MakeFailResultWithName",
       "CommandID,AgentName,$module",
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    host.context.SetUserName(u"Ann");
    host.context.SetActivityData(c.data);
    TestCommand command;
    command.runLogic = [&] {
      // The cancel comes from inside the work and before the throw, so it is already pending when
      // the run judges the failure.
      if (c.cancelled) host.context.CancelActivity(Common::Error(0x123, "stop", ERROR_LOCATION));
      throw c.failure;
    };

    const Common::Error result = command.Execute(host.context);
    EXPECT_EQ(ChainOf(result), c.chain);
    if (c.function == nullptr) continue;
    EXPECT_STREQ(result.GetHead()->function, c.function);
    EXPECT_STREQ(result.GetHead()->file, "enterprise/common/vex/command/command");
    EXPECT_STREQ(result.GetFieldNames(), c.fieldNames);
    EXPECT_STREQ(result.GetTextField("CommandID"), VexTest::kTypeIdText);
    if (result.GetCode() == kCommandFailed) {
      EXPECT_EQ(result.GetMessage(), u"The command 'the test command' failed.");
    }
    if (c.agentName) {
      // Must stop here on null, because the next line builds a string from the pointer.
      ASSERT_NE(result.GetWideTextField("AgentName"), nullptr);
      EXPECT_EQ(Common::String(result.GetWideTextField("AgentName")), c.agentName);
    }
  }
}

// The cancel reaches the command, as the count of 1 shows, but the work returns normally. A cancel
// alone does not turn finished work into an error, and the lock is released as after an ordinary
// run.
TEST(CommandResultTest, CancelDuringWorkThatSucceedsLeavesTheResultEmpty) {
  TestHost host;
  TestCommand command;
  command.lockNames = {u"a"};
  command.runLogic = [&] {
    EXPECT_TRUE(
        host.context.CancelActivity(Common::Error(0x123, "stop", ERROR_LOCATION)).IsSuccess());
  };
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(command.cancels.load(), 1);
  EXPECT_FALSE(host.registry.GetLockManager().IsHeld(u"a"));
}

// An empty description leaves the quotes of the message in place with nothing between them.
TEST(CommandResultTest, FailureResultWithoutDescriptionHasAnEmptyArgument) {
  TestHost host;
  TestCommand command;
  command.description.clear();
  command.runLogic = [] { throw Failure(0x999); };
  EXPECT_EQ(command.Execute(host.context).GetMessage(), u"The command '' failed.");
}

}  // namespace
}  // namespace Vex
