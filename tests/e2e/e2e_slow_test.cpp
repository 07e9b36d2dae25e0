// End-to-end scenarios that take the run's own waits: a record stored during the wait for
// one, and installers that cannot be fetched, tried with every retry the policy allows.
#include <string>
#include <vector>

#include "tests/e2e/e2e_scenario.h"

namespace {

using namespace E2e;

TEST(E2eSlowTest, ARecordStoredDuringTheWaitIsFoundByTheNextLookup) {
  E2eScenario scenario;
  const std::string installer = Signed(Payload(scenario.Report(), 0));
  scenario.Server().Put("/build/linux_agent", {.body = installer});
  std::vector<std::string> create = CreateStep("1", kNewer, scenario.BuildUrl());
  // Stored once the run has looked in vain and waits.
  create.push_back("after-log=[AutoUpdate] Update is not found in ZAR. Wait for the update.");
  RUN_OR_SKIP(scenario, "fake", Join({create, {"run", "dump"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(
      scenario.Printed("host: log: [AutoUpdate] Update is not found in ZAR. Wait for the update."));
  EXPECT_FALSE(scenario.Printed("host: log: [AutoUpdate] Update is not found in ZAR."));
  std::size_t lookups = 0;
  for (const std::string& line : Lines(scenario.Output())) {
    lookups += line.find("host: store: operation") == 0 &&
               line.find(" Report at enterprise/auto_update/commands/common:") != std::string::npos;
  }
  EXPECT_EQ(lookups, 2u);
  EXPECT_EQ(ReadFile(scenario.Scratch("linux_agent")), installer);
  EXPECT_FALSE(ReadFile(scenario.Report()).empty());
}

TEST(E2eSlowTest, AnInstallerTheServerLacksIsProbedThirtyThreeTimes) {
  E2eScenario scenario;
  RUN_OR_SKIP(scenario, "fake", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 1);
  const std::vector<std::uint32_t> chain = scenario.ChainOf("run");
  ASSERT_GE(chain.size(), 2u) << scenario.Output();
  EXPECT_EQ(chain[0], 0x1350016u);
  EXPECT_EQ(chain[1], 0x176001Bu);
  // One probe and 30 retries, then one probe for each further attempt: the policy's count
  // of retries is shared by all of them.
  EXPECT_EQ(scenario.Requests("HEAD"), 33u);
  EXPECT_EQ(scenario.Requests("GET"), 0u);
}

TEST(E2eSlowTest, APasswordWithASlashInTheBuildUrlReachesNoLineOfTheHost) {
  E2eScenario scenario;
  RUN_OR_SKIP(scenario, "fake",
              Join({CreateStep("1", kNewer, "http://user:pa/ss@127.0.0.1:9/build"), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 1);
  // Not even the host's heading of the step that stored the URL shows it.
  const std::string& output = scenario.Output();
  EXPECT_EQ(output.find("pa/ss"), std::string::npos) << output;
  EXPECT_NE(output.find("url=http://\u2026@127.0.0.1:9/build"), std::string::npos) << output;
  EXPECT_TRUE(scenario.Printed(
      "host: log: [AutoUpdate] Update to version '26.11.43601.1' (url:'http://\u2026')."))
      << output;
}

}  // namespace
