/*
 * Binds member functions of three signatures to a step handler and checks which one a step calls
 * and what result comes out. The target logs its calls and returns a distinct code per method, so
 * a wrong dispatch shows in both the log and the code. A second test steps a handler that has no
 * object and compares the reported assertions.
 */
#include "enterprise/common/async/include/detail/method_step_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/common/assertion_recorder.h"
#include "tests/enterprise/common/async/test_actions.h"

namespace {

using Handler = Async::Detail::ObjectMethodHandler<struct Target>;

struct Target {
  Common::Error WithResult(const Common::Error& previous) {
    calls.push_back("result");
    received = previous;
    return Common::Error(0x1230090, ERROR_LOCATION);
  }
  Common::Error Plain() {
    calls.push_back("plain");
    return Common::Error(0x1230091, ERROR_LOCATION);
  }
  void Nothing() { calls.push_back("void"); }

  std::vector<std::string> calls;
  Common::Error received;
};

class ObjectMethodHandlerTest : public AsyncTest::AssertionsFailTest {};

TEST_F(ObjectMethodHandlerTest, TheOneBoundMemberIsCalledAndTwoCallNothing) {
  struct Case {
    const char* name;
    std::function<void(Handler&)> bind;
    std::vector<std::string> calls;
    std::uint32_t code;
    bool takesResult;
  };
  const Case cases[] = {
      {"result", [](Handler& h) { h.Bind(&Target::WithResult); }, {"result"}, 0x1230090, true},
      {"plain", [](Handler& h) { h.Bind(&Target::Plain); }, {"plain"}, 0x1230091, false},
      {"void", [](Handler& h) { h.Bind(&Target::Nothing); }, {"void"}, 0, false},
      {"rebound",
       [](Handler& h) {
         // A later Bind replaces the earlier one even when the signature differs: just "plain" is
         // called, and TakesResult turns false again.
         h.Bind(&Target::WithResult);
         h.Bind(&Target::Plain);
       },
       {"plain"},
       0x1230091,
       false},
      {"two set",
       [](Handler& h) {
         // The single setters, unlike Bind, leave the other kind in place. With two members set
         // the step calls neither and answers kResultNotSet, as with none.
         h.SetPlainMember(&Target::Plain);
         h.SetVoidMember(&Target::Nothing);
       },
       {},
       Async::kResultNotSet,
       false},
      {"none", [](Handler&) {}, {}, Async::kResultNotSet, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target target;
    Handler handler(&target);
    c.bind(handler);
    const Common::Error previous(0x1230092, ERROR_LOCATION);
    EXPECT_EQ(handler.Step(previous).GetCode(), c.code);
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_EQ(handler.TakesResult(), c.takesResult);
    if (c.takesResult) {
      // Proves that the previous result reached the member, since its own return code differs from
      // it.
      EXPECT_EQ(target.received.GetCode(), 0x1230092U);
    }
  }
}

TEST_F(ObjectMethodHandlerTest, HandlerWithoutObjectReportsAndPassesThePreviousResultOn) {
  constexpr char kSource[] = "enterprise/common/async/include/detail/method_step_handler";
  const std::string notMeant =
      Common::Testing::AssertionText("result != Common::Success && \"Logic broken\"", kSource, 65);
  const std::string rollback = Common::Testing::AssertionText(
      "!\"Don't think about rollback in the middle of action. Initialize it from the "
      "begining.\"",
      kSource, 67);
  struct Case {
    Common::Error previous;
    std::vector<std::string> reports;
  };
  // A previous success draws both reports, a previous error just the rollback one.
  const Case cases[] = {{Common::Success, {notMeant, rollback}},
                        {Common::Error(0x1230093, ERROR_LOCATION), {rollback}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous.GetCode());
    Handler handler;
    handler.Bind(&Target::Plain);
    // Plain is bound and would return 0x1230091, so getting the previous code back shows that it
    // was not called.
    EXPECT_EQ(handler.Step(c.previous).GetCode(), c.previous.GetCode());
    EXPECT_EQ(TakeAssertions(), c.reports);
  }
}

}  // namespace
