// Tests of the stand-in host's session: background steps that wait for each other's lines.
#include "host/agent/session.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace HostAgent {
namespace {

using namespace std::chrono_literals;
using Point = Detail::StepEvent::Point;

// The end-to-end plug-in, loaded once and never unloaded, as the host process does.
Core::LoadAddonsFunction LoadPlugin() {
  static void* const handle = dlopen(WENDREL_E2E_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Core::LoadAddonsFunction>(dlsym(handle, "LoadAddons"));
}

// Holds one background step after its conditions held, before its command starts, until a
// step waiting for a line has looked at what may still log once the foreground ended: the
// moment at which a step that counts itself idle there would make the waiter give up.
struct HeldStep {
  std::size_t step = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool waiterLooked = false;
};
HeldStep* g_held = nullptr;

void HoldUntilAWaiterLooked(const Detail::StepEvent& event) {
  HeldStep& held = *g_held;
  std::unique_lock lock(held.mutex);
  if (event.point == Point::kCommandStarts && event.step == held.step && !held.held) {
    held.held = true;
    held.changed.notify_all();
    // A time-out only a failure reaches: the waiter looks once the test ends the foreground.
    held.changed.wait_for(lock, 60s, [&] { return held.waiterLooked; });
  } else if (event.point == Point::kNoLineYet && event.foregroundEnded && held.held) {
    held.waiterLooked = true;
    held.changed.notify_all();
  }
}

struct BackgroundCase {
  const char* name;
  // The steps in order; the first one is held before its command.
  std::vector<std::vector<std::string>> steps;
};

void PrintTo(const BackgroundCase& param, std::ostream* out) { *out << param.name; }

}  // namespace

void PrintTo(StepStatus status, std::ostream* out) { *out << static_cast<int>(status); }

namespace {

class SessionBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {
 protected:
  void SetUp() override {
    g_held = &held_;
    Detail::SetStepHookForTesting(&HoldUntilAWaiterLooked);
  }
  void TearDown() override {
    Detail::SetStepHookForTesting(nullptr);
    g_held = nullptr;
  }

  HeldStep held_;
};

// Step 2 waits for the line of step 1's command; step 1 is held between its conditions and
// its command while the foreground ends and step 2 looks. Step 2 must wait on and run.
TEST_P(SessionBackgroundTest, AWaiterWaitsForAStepAboutToRunItsCommand) {
  const Core::LoadAddonsFunction loadAddons = LoadPlugin();
  ASSERT_NE(loadAddons, nullptr) << dlerror();
  held_.step = 1;
  Session session(loadAddons, 2);
  ASSERT_TRUE(session.IsLoaded());
  const std::vector<std::vector<std::string>>& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(session.RunStep(i + 1, steps[i]), StepStatus::kPassed) << "step " << i + 1;
  }
  {
    std::unique_lock lock(held_.mutex);
    ASSERT_TRUE(held_.changed.wait_for(lock, 60s, [&] { return held_.held; }));
  }
  EXPECT_EQ(session.JoinBackground(), StepStatus::kPassed);
  EXPECT_TRUE(held_.waiterLooked);
}

const std::vector<std::string> kWaiter = {"delete", "seq=1", "after-log=DeleteUpdateLogic: 250"};

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionBackgroundTest,
    ::testing::Values(
        // Step 1 waited for its time.
        BackgroundCase{"AfterATime", {{"delete", "seq=250", "after=0"}, kWaiter}},
        // Step 1 waited for a line that the foreground's step 3 logs.
        BackgroundCase{"AfterALine",
                       {{"delete", "seq=250", "after-log=DeleteUpdateLogic: 7"},
                        kWaiter,
                        {"delete", "seq=7"}}}),
    [](const ::testing::TestParamInfo<BackgroundCase>& param) { return param.param.name; });

}  // namespace
}  // namespace HostAgent
