// Tests of LoadAddons against the stand-in registrar: triggers, hand-over and failures.
#include "ext/include/core/addons/load_addons.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "enterprise/core/addons/impl/addon_controller.h"
#include "enterprise/core/addons/impl/addon_hand_over.h"
#include "host/agent/registrar.h"
#include "host/tracekit/test_control.h"
#include "tests/enterprise/core/addons/impl/test_addon.h"
#include "tests/enterprise/core/addons/impl/test_module.h"

namespace {

using AddonTest::Events;
using AddonTest::TestAddon;

void Offer(Core::AddonRegistrar& registrar, const std::string& name) {
  Core::HandOverAddon(registrar, std::make_unique<TestAddon>(name));
}

class LoadAddonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    HostTest::TraceKit::Clear();
  }
  void TearDown() override { AddonTest::SetModule(nullptr); }
};

TEST_F(LoadAddonsTest, AddonLeftByTheHostIsDestroyedBeforeTheNextIsMade) {
  AddonTest::SetModule([](Core::AddonRegistrar& registrar) {
    for (const char* name : {"first", "second", "third"}) Offer(registrar, name);
  });
  HostAgent::Registrar registrar([](std::size_t index, const Core::Addon&) { return index != 1; });
  LoadAddons(registrar);

  EXPECT_EQ(Events(), (std::vector<std::string>{"made first", "made second", "destroyed second",
                                                "made third"}));
  ASSERT_EQ(registrar.GetOffered().size(), 3U);
  EXPECT_EQ(registrar.GetOffered()[1].name, "second");
  EXPECT_FALSE(registrar.GetOffered()[1].kept);
  EXPECT_EQ(registrar.GetKept().size(), 2U);
}

// Triggers stay registered for the life of the process, so each call runs them again. They
// act only while this test runs, so that the other tests of the program do not see them.
TEST_F(LoadAddonsTest, TriggersRunInRegistrationOrderOncePerCallBeforeTheModule) {
  static bool active = false;
  class Trigger final : public Core::AddonLoadingTrigger {
   public:
    explicit Trigger(std::string name) : name_(std::move(name)) {}
    void OnLoadAddons(Core::AddonRegistrar& registrar) override {
      if (!active) return;
      Events().push_back("trigger " + name_);
      Offer(registrar, name_);
    }

   private:
    std::string name_;
  };
  struct Activation {
    Activation() { active = true; }
    ~Activation() { active = false; }
  } activation;
  for (const char* name : {"t1", "t2", "t3"}) {
    std::unique_ptr<Core::AddonLoadingTrigger> trigger = std::make_unique<Trigger>(name);
    Core::GetAddonControllerInstance().AddTrigger(trigger);
    ASSERT_EQ(trigger, nullptr);
  }
  AddonTest::SetModule([](Core::AddonRegistrar&) { Events().push_back("module"); });
  HostAgent::Registrar registrar(HostAgent::Registrar::LeaveAll());
  LoadAddons(registrar);
  LoadAddons(registrar);

  const std::vector<std::string> oneCall = {
      "trigger t1",   "made t1",    "destroyed t1", "trigger t2",   "made t2",
      "destroyed t2", "trigger t3", "made t3",      "destroyed t3", "module"};
  std::vector<std::string> twoCalls = oneCall;
  twoCalls.insert(twoCalls.end(), oneCall.begin(), oneCall.end());
  EXPECT_EQ(Events(), twoCalls);
}

// A host registration that fails reaches the host unchanged; the addon is gone and no
// later one is made.
TEST_F(LoadAddonsTest, ErrorOfTheHostLeavesUnchangedAfterTheAddonIsDestroyed) {
  AddonTest::SetModule([](Core::AddonRegistrar& registrar) {
    for (const char* name : {"first", "second", "third"}) Offer(registrar, name);
  });
  HostAgent::Registrar registrar([](std::size_t index, const Core::Addon&) -> bool {
    if (index == 1) throw Common::Error(0x4560007, ERROR_LOCATION);
    return true;
  });
  try {
    LoadAddons(registrar);
    ADD_FAILURE() << "the host's error did not leave LoadAddons";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0x4560007U);
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{"made first", "made second", "destroyed second"}));
  EXPECT_EQ(registrar.GetKept().size(), 1U);
  EXPECT_TRUE(HostTest::TraceKit::Take().records.empty());
}

// Any other exception stays in the plug-in: it is traced at level 1 and loading ends.
TEST_F(LoadAddonsTest, OtherExceptionIsTracedAndEndsTheLoading) {
  AddonTest::SetModule([](Core::AddonRegistrar& registrar) {
    Offer(registrar, "first");
    const auto held = std::make_unique<TestAddon>("second");
    throw std::bad_alloc();
  });
  HostAgent::Registrar registrar;
  LoadAddons(registrar);

  EXPECT_EQ(Events(), (std::vector<std::string>{"made first", "made second", "destroyed second"}));
  EXPECT_EQ(registrar.GetOffered().size(), 1U);
  const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
  ASSERT_EQ(journal.records.size(), 1U);
  const HostTest::TraceKit::TraceRecord& record = journal.records[0];
  EXPECT_EQ(record.level, 1);
  ASSERT_EQ(record.errorChain.size(), 1U);
  EXPECT_EQ(record.errorChain[0].code, 0xC10002U);
  EXPECT_EQ(record.errorChain[0].message,
            u"Loading the addons stopped at an exception: std::bad_alloc");
  EXPECT_EQ(record.errorChain[0].file, "enterprise/core/addons/impl/load_addons");
}

TEST_F(LoadAddonsTest, ExceptionOfAnotherKindIsTracedWithoutItsText) {
  AddonTest::SetModule([](Core::AddonRegistrar&) { throw 5; });
  HostAgent::Registrar registrar;
  LoadAddons(registrar);

  const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
  ASSERT_EQ(journal.records.size(), 1U);
  ASSERT_EQ(journal.records[0].errorChain.size(), 1U);
  EXPECT_EQ(journal.records[0].errorChain[0].message,
            u"Loading the addons stopped at an unknown exception.");
}

}  // namespace
