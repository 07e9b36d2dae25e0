// End-to-end scenarios: the built plug-in (with the test keys and the test CA) driven through
// the stand-in host, each scenario in a fresh sandboxed child, against the local HTTPS server.
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/e2e_scenario.h"

namespace {

using namespace E2e;

TEST(E2eTest, CreateUpdateTwiceStoresOneRecordAndUpdatesIt) {
  E2eScenario scenario;
  // There is no run step, so nothing is fetched from the URL. Where no sandbox can be made, the
  // macro skips the rest of the test.
  RUN_OR_SKIP(scenario, "fake",
              Join({CreateStep("250", "26.12", "https://127.0.0.1:1/b"),
                    CreateStep("250", "27", "https://127.0.0.1:1/b"),
                    {"dump"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  std::size_t registers = 0, updates = 0, records = 0;
  for (const std::string& line : Lines(scenario.Output())) {
    registers +=
        line.find("host: store: operation") == 0 && line.find(" Register ") != std::string::npos;
    updates +=
        line.find("host: store: operation") == 0 && line.find(" Update key{") != std::string::npos;
    // Counts just records that carry the second version, so this shows that the update took
    // effect; the single Register shows that no second record was made.
    records += line.find("host: store: record ") == 0 &&
               line.find("Version (Common::String) = 27") != std::string::npos;
  }
  EXPECT_EQ(registers, 1u);
  EXPECT_EQ(updates, 1u);
  EXPECT_EQ(records, 1u) << scenario.Output();
}

TEST(E2eTest, DeleteUpdateRemovesAllTwoHundredFiftyInBatchesOfAHundred) {
  E2eScenario scenario;
  std::vector<std::string> arguments;
  for (int i = 0; i < 250; ++i) {
    char guid[40];
    // The counter makes each GUID distinct, from ...000000000001 to ...0000000000FA for 250. With
    // 36 characters and the terminator it fits the 40 bytes.
    std::snprintf(guid, sizeof guid, "00000000-0000-0000-0000-%012X", i + 1);
    const auto step = CreateStep("250", "27", "https://127.0.0.1:1/b", guid);
    arguments.insert(arguments.end(), step.begin(), step.end());
  }
  // The last record has sequence 251, so deleting 250 must leave it as the one record that the
  // dump shows.
  arguments.insert(arguments.end(),
                   {"create", "seq=251", "guid=" + std::string(kGuid), "version=27",
                    "url=https://127.0.0.1:1/b", "delete", "seq=250", "dump"});
  RUN_OR_SKIP(scenario, "fake", arguments);
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] DeleteUpdateLogic: 250"));
  std::vector<std::string> deleted;
  std::size_t records = 0;
  for (const std::string& line : Lines(scenario.Output())) {
    const std::size_t at = line.find(" deleted ");
    // " deleted " is nine characters long, so what remains of the line is the batch's count.
    if (at != std::string::npos) deleted.push_back(line.substr(at + 9));
    records += line.find("host: store: record ") == 0;
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"100", "100", "50"}));
  EXPECT_EQ(records, 1u);
}

TEST(E2eTest, AFoundUpdateWithoutLauncherIsFetchedInOneStreamAndStartedDirectly) {
  E2eScenario scenario;
  // The script carries the path of this scenario's report, so a report that is not empty shows
  // that the installer ran.
  const std::string installer = Signed(Payload(scenario.Report(), 0));
  scenario.Server().Put("/build/linux_agent", {.body = installer});
  RUN_OR_SKIP(scenario, "absent", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Update to version '26.11.43601.1' (url:'" +
                               scenario.BuildUrl() + "')."));
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Running installer directly."));
  EXPECT_EQ(scenario.Requests("HEAD"), 1u);
  // The payload of more than 150000 bytes must come with a single GET after one HEAD.
  EXPECT_EQ(scenario.Requests("GET"), 1u);
  EXPECT_EQ(ReadFile(scenario.Report()),
            "/var/lib/Orvanta/linux_agent\n-a\n--auto-update\n--skip-registration\n"
            "/var/lib/Orvanta\n0\n");
  // The kept file is the download byte for byte, with the signed tail still on it.
  EXPECT_EQ(ReadFile(scenario.Scratch("linux_agent")), installer);
  const std::vector<std::string> left = scenario.VarLib();
  EXPECT_NE(std::find(left.begin(), left.end(),
                      "/var/lib/Orvanta/linux_agent file 0700 " + std::to_string(installer.size())),
            left.end());
  for (const std::string& line : left) {
    // rfind with position 0 matches only at the start of the line, so this asks that no entry
    // below Temp remains.
    EXPECT_NE(line.rfind("/var/lib/Orvanta/Temp/", 0), 0u) << "left in Temp: " << line;
  }
  EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
}

TEST(E2eTest, TheLaunchersEndingDecidesWhetherTheInstallerIsStartedDirectly) {
  // A launcher that ends with exit3 leads to a direct start, but one that was killed or could not
  // be started fails the run without that fallback. In the absent case the installer exits with 7
  // and the run still returns 0, so the installer's exit code does not become the run's.
  const struct {
    const char* launcher;
    const char* mode;
    int installerExit;
    int exitCode;
    std::size_t launcherCalls;
    bool installerRan;
    bool direct;
    std::uint32_t failure;
  } cases[] = {
      {"fake", "inline0", 0, 0, 1, true, false, 0},
      {"fake", "exit3", 0, 0, 1, true, true, 0},
      {"fake", "killed", 0, 1, 1, false, false, 0x2790003},
      {"not-startable", "inline0", 0, 1, 0, false, false, 0x25D0002},
      {"absent", "inline0", 7, 0, 0, true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.launcher) + " " + c.mode);
    E2eScenario scenario;
    scenario.Server().Put("/build/linux_agent",
                          {.body = Signed(Payload(scenario.Report(), c.installerExit))});
    // A skip returns from the test function, so it ends the whole table and not just this case.
    RUN_OR_SKIP(scenario, c.launcher, Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}),
                c.mode);
    EXPECT_EQ(scenario.ExitCode(), c.exitCode) << scenario.Output();
    EXPECT_EQ(Fake::ReadCalls(scenario.Scratch("fake-calls")).size(), c.launcherCalls);
    EXPECT_EQ(!ReadFile(scenario.Report()).empty(), c.installerRan);
    EXPECT_EQ(scenario.Printed("host: log: [AutoUpdate] Running installer directly."), c.direct);
    if (c.failure != 0) {
      // A start that failed carries the POSIX error below its own.
      std::vector<std::uint32_t> chain = scenario.ChainOf("run");
      // Cuts the chain to its first two codes; the minimum keeps resize from padding a shorter
      // chain with zeros.
      chain.resize(std::min<std::size_t>(chain.size(), 2));
      EXPECT_EQ(chain, (std::vector<std::uint32_t>{0x1350016, c.failure})) << scenario.Output();
    }
  }
}

TEST(E2eTest, AnInstallerSignedWithTheSecondKeyIsAccepted) {
  E2eScenario scenario;
  // The other scenarios sign with signing_key1 by default, so this one shows that the second key
  // is accepted as well.
  scenario.Server().Put("/build/linux_agent",
                        {.body = Signed(Payload(scenario.Report(), 0), "signing_key2")});
  RUN_OR_SKIP(scenario, "absent", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_FALSE(ReadFile(scenario.Report()).empty());
}

TEST(E2eTest, AnInstallerThatDoesNotVerifyFailsAfterThreeAttemptsAndIsNotKept) {
  WendrelSign::TailOptions unlisted;
  // The tail is signed with an accepted key but lists a checksum other than the payload's, so the
  // signature alone must not be enough.
  unlisted.omitDigest = true;
  unlisted.extraChecksums = {std::string(64, 'a')};
  // The bodies are built before any scenario exists, so there is no report path to give; the
  // launcher's calls show instead whether anything was started.
  const std::string payload = Payload("/nonexistent/report", 0);
  std::string badSignature = Signed(payload);
  const std::size_t marker = badSignature.find("BeginSignature: ", payload.size());
  // The search began after the payload, so this is the tail's own marker, which is 16 characters
  // long. The character after it is changed to a different digit: '0' becomes '1' and anything
  // else becomes '0'.
  badSignature[marker + 16] = badSignature[marker + 16] == '0' ? '1' : '0';
  const struct {
    const char* label;
    std::string body;
  } cases[] = {
      {"bad signature", badSignature},
      {"unlisted checksum", Signed(payload, "signing_key1", unlisted)},
      {"foreign key", Signed(payload, "foreign_key")},
      {"under 8192 bytes", std::string(8000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    E2eScenario scenario;
    scenario.Server().Put("/build/linux_agent", {.body = c.body});
    RUN_OR_SKIP(scenario, "fake", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
    EXPECT_EQ(scenario.ExitCode(), 1);
    const std::vector<std::uint32_t> chain = scenario.ChainOf("run");
    ASSERT_GE(chain.size(), 3u) << scenario.Output();
    EXPECT_EQ(chain[0], 0x1350016u);
    EXPECT_EQ(chain[1], 0x176001Bu);
    // The cases do not all fail with the same code at this depth, so either of the two will do.
    EXPECT_TRUE(chain[2] == 0x4000Du || chain[2] == 0x4000Eu) << std::hex << chain[2];
    // One size probe for each of the three attempts.
    EXPECT_EQ(scenario.Requests("HEAD"), 3u);
    for (const std::string& line : scenario.VarLib()) {
      // Matching the name anywhere in the line covers both the final place and temporary ones.
      EXPECT_EQ(line.find("linux_agent"), std::string::npos) << line;
    }
    EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
  }
}

// Cancelled as the wait begins: the wait ends at once, however far it had come.
TEST(E2eTest, WithoutAnUpdateACancelledRunEndsAsNotFound) {
  E2eScenario scenario;
  // No record is created, so the lookup finds nothing and the run comes to its wait, whose log
  // line sets off the cancel.
  RUN_OR_SKIP(
      scenario, "fake",
      {"run", "cancel-on-log=[AutoUpdate] Update is not found in ZAR. Wait for the update."});
  // Finding no update is not a failure, even when the wait was cut short.
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  const std::string& output = scenario.Output();
  // The newline ties the match to the start of a line, while the rest of that line is left open.
  EXPECT_NE(output.find("\nhost: run: cancelling the activity once "), std::string::npos) << output;
  // Printed compares whole lines, so the earlier message that ends in "Wait for the update." can't
  // satisfy this.
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Update is not found in ZAR."));
  bool traced = false;
  for (const std::string& line : Lines(output)) {
    // The code shows up in the trace although the run succeeds, so it has to be looked for there
    // and not in the error chain.
    traced |= line.rfind("host: trace: level 4 0x2790002 ", 0) == 0 &&
              line.find(" function=RunLogic") != std::string::npos;
  }
  EXPECT_TRUE(traced) << output;
  EXPECT_TRUE(scenario.Server().Requests().empty());
}

// The host cancels as the command sets its handler, before it takes its locks: the run
// ends cancelled and never looks for an update.
TEST(E2eTest, ACancelBeforeTheRunBeginsEndsItCancelledWithoutALookup) {
  E2eScenario scenario;
  RUN_OR_SKIP(scenario, "fake", {"run", "cancel-after=0"});
  EXPECT_EQ(scenario.ExitCode(), 1);
  // The cancel is the whole chain: unlike the fetch and start failures above, it is not wrapped in
  // 0x1350016.
  EXPECT_EQ(scenario.ChainOf("run"), std::vector<std::uint32_t>{0x135005E}) << scenario.Output();
  for (const std::string& line : Lines(scenario.Output())) {
    EXPECT_EQ(line.find("[AutoUpdate]"), std::string::npos) << line;
  }
  EXPECT_TRUE(scenario.Server().Requests().empty());
}

TEST(E2eTest, ACancelOfTheActivityDuringTheDownloadEndsTheRunWithoutRetriesOrStarts) {
  using namespace std::chrono_literals;
  E2eScenario scenario;
  // The server holds its answer for 60 seconds, so the cancel arrives while the probe is still
  // pending.
  scenario.Server().Put("/build/linux_agent",
                        {.body = Signed(Payload(scenario.Report(), 0)), .latency = 60s});
  // Cancelled once the size probe, which the server holds back, has come.
  const std::string cancel = scenario.CancelOnRequest("/build/linux_agent");
  RUN_OR_SKIP(scenario, "fake",
              Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run", cancel}}));
  EXPECT_EQ(scenario.ExitCode(), 1);
  const std::vector<std::uint32_t> chain = scenario.ChainOf("run");
  ASSERT_EQ(chain.size(), 2u) << scenario.Output();
  // Either code may head the chain, but the one below it is fixed.
  EXPECT_TRUE(chain[0] == 0x1350032u || chain[0] == 0x135005Eu) << std::hex << chain[0];
  EXPECT_EQ(chain[1], 0x1760006u);
  // The probe is the only request, so there was neither a retry nor a GET.
  EXPECT_EQ(scenario.Server().Requests().size(), 1u);
  EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
  EXPECT_TRUE(ReadFile(scenario.Report()).empty());
}

TEST(E2eTest, AHostWithoutAComponentOrAUnitFactoryFailsTheRun) {
  const struct {
    std::vector<std::string> options;
    // A missing component is reported below 0x1350016, while a withheld unit factory gives a chain
    // of one code.
    std::vector<std::uint32_t> chain;
  } cases[] = {
      {{"--missing-component", "272"}, {0x1350016, 0x17E000B}},
      {{"--missing-component", "273"}, {0x1350016, 0x17E000E}},
      {{"--withhold-unit-factory"}, {0xFA0001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    E2eScenario scenario;
    // The host's options must stand before the first step, so run is added after them.
    std::vector<std::string> arguments = c.options;
    arguments.push_back("run");
    RUN_OR_SKIP(scenario, "fake", arguments);
    EXPECT_EQ(scenario.ExitCode(), 1);
    EXPECT_EQ(scenario.ChainOf("run"), c.chain) << scenario.Output();
  }
}

}  // namespace
