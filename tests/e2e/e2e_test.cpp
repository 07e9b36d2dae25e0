// End-to-end scenarios: the built plug-in (with the test keys and the test CA) driven through
// the stand-in host, each scenario in a fresh sandboxed child, against the local HTTPS server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/file/unix/scratch.h"
#include "tests/support/fake_systemd_run/fake_systemd_run.h"
#include "tests/support/test_http_server/test_http_server.h"
#include "tools/wendrel_sign/signed_tail.h"

extern char** environ;

namespace {

using TestSupport::HttpServer;
namespace Fake = TestSupport::FakeSystemdRun;

constexpr int kNoSandbox = 77;
constexpr char kGuid[] = "6595C171-8AEA-4543-B306-A5C1FF47ADB9";
constexpr char kNewer[] = "26.11.43601.1";
const std::string kPki = WENDREL_TEST_PKI_DIR;
const std::string kKeys = WENDREL_TEST_KEY_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A payload larger than one ranged read, so that the download takes several.
std::string Payload(const std::string& report, int exitCode, std::size_t padding = 150000) {
  return WendrelSign::MakeRecordingScript(report, exitCode) + "#" + std::string(padding, 'p') +
         "\n";
}

std::string Signed(const std::string& payload, const char* key = "signing_key1",
                   const WendrelSign::TailOptions& options = {}) {
  const auto privateKey = WendrelSign::LoadPrivateKey(kKeys + "/" + key + ".pem");
  return payload + WendrelSign::MakeSignedTail(payload, *privateKey, options);
}

// One scenario: its scratch directory, the HTTPS server, the child's run and what it left.
class E2eScenario {
 public:
  E2eScenario() : server_({.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key"}) {}

  HttpServer& Server() { return server_; }
  std::string Scratch(const std::string& name) const { return scratch_ / name; }
  std::string BuildUrl() const { return server_.Url("/build"); }
  std::string Report() const { return scratch_ / "installer-report"; }

  // Runs the host in a sandboxed child with `arguments` (options and steps); false when no
  // sandbox could be made.
  bool Run(const char* launcher, const std::vector<std::string>& arguments,
           const char* fakeMode = "inline0") {
    std::vector<std::string> words = {WENDREL_E2E_SANDBOX, launcher, scratch_.Path(), WENDREL_HOST,
                                      "--plugin", WENDREL_E2E_PLUGIN};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    setenv(Fake::kModeVariable, fakeMode, 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = Scratch("out");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    while (spawned == 0 && waitpid(child, &status, 0) < 0) {
    }
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output_ = ReadFile(out);
    EXPECT_EQ(ReadFile(Scratch("assertions.log")), "") << output_;
    return exitCode_ != kNoSandbox;
  }

  int ExitCode() const { return exitCode_; }
  const std::string& Output() const { return output_; }
  bool Printed(const std::string& line) const {
    for (const std::string& printed : Lines(output_)) {
      if (printed == line) return true;
    }
    return false;
  }
  // The codes of the error chain printed for the first failure of `step`.
  std::vector<std::uint32_t> ChainOf(const std::string& step) const {
    std::vector<std::uint32_t> codes;
    bool in = false;
    for (const std::string& line : Lines(output_)) {
      unsigned code = 0;
      if (line == "host: " + step + ": failed") {
        in = codes.empty();
      } else if (in && std::sscanf(line.c_str(), "host:   0x%X ", &code) == 1) {
        codes.push_back(code);
      } else {
        in = false;
      }
    }
    return codes;
  }
  // "path kind mode size" lines of what the run left below /var/lib.
  std::vector<std::string> VarLib() const { return Lines(ReadFile(Scratch("var-lib"))); }
  std::size_t Requests(const std::string& method) const {
    std::size_t count = 0;
    for (const auto& request : server_.Requests()) count += request.method == method;
    return count;
  }

 private:
  FileTest::ScratchDir scratch_;
  HttpServer server_;
  int exitCode_ = -1;
  std::string output_;
};

std::vector<std::string> CreateStep(const std::string& seq, const std::string& version,
                                    const std::string& url, const std::string& guid = kGuid) {
  return {"create", "seq=" + seq, "guid=" + guid, "version=" + version, "url=" + url};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

#define RUN_OR_SKIP(scenario, ...) \
  if (!(scenario).Run(__VA_ARGS__)) GTEST_SKIP() << "no sandbox (the tests need root)"

TEST(E2eTest, CreateUpdateTwiceStoresOneRecordAndUpdatesIt) {
  E2eScenario scenario;
  RUN_OR_SKIP(scenario, "fake",
              Join({CreateStep("250", "26.12", "https://127.0.0.1:1/b"),
                    CreateStep("250", "27", "https://127.0.0.1:1/b"), {"dump"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  std::size_t registers = 0, updates = 0, records = 0;
  for (const std::string& line : Lines(scenario.Output())) {
    registers += line.find("host: store: operation") == 0 && line.find(" Register ") != std::string::npos;
    updates += line.find("host: store: operation") == 0 && line.find(" Update key{") != std::string::npos;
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
    std::snprintf(guid, sizeof guid, "00000000-0000-0000-0000-%012X", i + 1);
    const auto step = CreateStep("250", "27", "https://127.0.0.1:1/b", guid);
    arguments.insert(arguments.end(), step.begin(), step.end());
  }
  arguments.insert(arguments.end(), {"create", "seq=251", "guid=" + std::string(kGuid),
                                     "version=27", "url=https://127.0.0.1:1/b", "delete",
                                     "seq=250", "dump"});
  RUN_OR_SKIP(scenario, "fake", arguments);
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] DeleteUpdateLogic: 250"));
  std::vector<std::string> deleted;
  std::size_t records = 0;
  for (const std::string& line : Lines(scenario.Output())) {
    const std::size_t at = line.find(" deleted ");
    if (at != std::string::npos) deleted.push_back(line.substr(at + 9));
    records += line.find("host: store: record ") == 0;
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"100", "100", "50"}));
  EXPECT_EQ(records, 1u);
}

TEST(E2eTest, AFoundUpdateWithoutLauncherIsFetchedInRangesAndStartedDirectly) {
  E2eScenario scenario;
  const std::string installer = Signed(Payload(scenario.Report(), 0));
  scenario.Server().Put("/build/linux_agent", {.body = installer});
  RUN_OR_SKIP(scenario, "absent", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Update to version '26.11.43601.1' (url:'" +
                               scenario.BuildUrl() + "')."));
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Running installer directly."));
  EXPECT_EQ(scenario.Requests("HEAD"), 1u);
  EXPECT_EQ(scenario.Requests("GET"), (installer.size() + 65535) / 65536);
  EXPECT_EQ(ReadFile(scenario.Report()),
            "/var/lib/Orvanta/linux_agent\n-a\n--auto-update\n--skip-registration\n"
            "/var/lib/Orvanta\n0\n");
  EXPECT_EQ(ReadFile(scenario.Scratch("linux_agent")), installer);
  const std::vector<std::string> left = scenario.VarLib();
  EXPECT_NE(std::find(left.begin(), left.end(),
                      "/var/lib/Orvanta/linux_agent file 0700 " + std::to_string(installer.size())),
            left.end());
  for (const std::string& line : left) {
    EXPECT_NE(line.rfind("/var/lib/Orvanta/Temp/", 0), 0u) << "left in Temp: " << line;
  }
  EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
}

TEST(E2eTest, TheLaunchersEndingDecidesWhetherTheInstallerIsStartedDirectly) {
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
    RUN_OR_SKIP(scenario, c.launcher, Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}),
                c.mode);
    EXPECT_EQ(scenario.ExitCode(), c.exitCode) << scenario.Output();
    EXPECT_EQ(Fake::ReadCalls(scenario.Scratch("fake-calls")).size(), c.launcherCalls);
    EXPECT_EQ(!ReadFile(scenario.Report()).empty(), c.installerRan);
    EXPECT_EQ(scenario.Printed("host: log: [AutoUpdate] Running installer directly."), c.direct);
    if (c.failure != 0) {
      // A start that failed carries the POSIX error below its own.
      std::vector<std::uint32_t> chain = scenario.ChainOf("run");
      chain.resize(std::min<std::size_t>(chain.size(), 2));
      EXPECT_EQ(chain, (std::vector<std::uint32_t>{0x1350016, c.failure})) << scenario.Output();
    }
  }
}

TEST(E2eTest, AnInstallerSignedWithTheSecondKeyIsAccepted) {
  E2eScenario scenario;
  scenario.Server().Put("/build/linux_agent",
                        {.body = Signed(Payload(scenario.Report(), 0), "signing_key2")});
  RUN_OR_SKIP(scenario, "absent", Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run"}}));
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_FALSE(ReadFile(scenario.Report()).empty());
}

TEST(E2eTest, AnInstallerThatDoesNotVerifyFailsAfterThreeAttemptsAndIsNotKept) {
  WendrelSign::TailOptions unlisted;
  unlisted.omitDigest = true;
  unlisted.extraChecksums = {std::string(64, 'a')};
  const std::string payload = Payload("/nonexistent/report", 0);
  std::string badSignature = Signed(payload);
  const std::size_t marker = badSignature.find("BeginSignature: ", payload.size());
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
    EXPECT_TRUE(chain[2] == 0x4000Du || chain[2] == 0x4000Eu) << std::hex << chain[2];
    EXPECT_EQ(scenario.Requests("HEAD"), 3u);
    for (const std::string& line : scenario.VarLib()) {
      EXPECT_EQ(line.find("linux_agent"), std::string::npos) << line;
    }
    EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
  }
}

TEST(E2eTest, WithoutAnUpdateACancelledRunEndsAsNotFound) {
  E2eScenario scenario;
  RUN_OR_SKIP(scenario, "fake", {"run", "cancel-after=300"});
  EXPECT_EQ(scenario.ExitCode(), 0) << scenario.Output();
  EXPECT_TRUE(scenario.Printed("host: log: [AutoUpdate] Update is not found in ZAR."));
  bool traced = false;
  for (const std::string& line : Lines(scenario.Output())) {
    traced |= line.rfind("host: trace: level 4 0x2790002 ", 0) == 0 &&
              line.find(" function=RunLogic") != std::string::npos;
  }
  EXPECT_TRUE(traced) << scenario.Output();
  EXPECT_TRUE(scenario.Server().Requests().empty());
}

TEST(E2eTest, ACancelOfTheActivityDuringTheDownloadEndsTheRunWithoutRetriesOrStarts) {
  using namespace std::chrono_literals;
  E2eScenario scenario;
  scenario.Server().Put("/build/linux_agent",
                        {.body = Signed(Payload(scenario.Report(), 0)), .latency = 60s});
  RUN_OR_SKIP(scenario, "fake",
              Join({CreateStep("1", kNewer, scenario.BuildUrl()), {"run", "cancel-after=500"}}));
  EXPECT_EQ(scenario.ExitCode(), 1);
  const std::vector<std::uint32_t> chain = scenario.ChainOf("run");
  ASSERT_EQ(chain.size(), 2u) << scenario.Output();
  EXPECT_TRUE(chain[0] == 0x1350032u || chain[0] == 0x135005Eu) << std::hex << chain[0];
  EXPECT_EQ(chain[1], 0x1760006u);
  EXPECT_EQ(scenario.Server().Requests().size(), 1u);
  EXPECT_TRUE(Fake::ReadCalls(scenario.Scratch("fake-calls")).empty());
  EXPECT_TRUE(ReadFile(scenario.Report()).empty());
}

TEST(E2eTest, AHostWithoutAComponentOrAUnitFactoryFailsTheRun) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::uint32_t> chain;
  } cases[] = {
      {{"--missing-component", "272"}, {0x1350016, 0x17E000B}},
      {{"--missing-component", "273"}, {0x1350016, 0x17E000E}},
      {{"--withhold-unit-factory"}, {0xFA0001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    E2eScenario scenario;
    std::vector<std::string> arguments = c.options;
    arguments.push_back("run");
    RUN_OR_SKIP(scenario, "fake", arguments);
    EXPECT_EQ(scenario.ExitCode(), 1);
    EXPECT_EQ(scenario.ChainOf("run"), c.chain) << scenario.Output();
  }
}

}  // namespace
