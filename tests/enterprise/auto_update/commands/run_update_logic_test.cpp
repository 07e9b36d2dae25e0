// Tests of the update run with a lookup of the tests' own: the wait, the work directory, the
// download from the local test server and the starts through the fake `systemd-run`.
#include "enterprise/auto_update/commands/run_update_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/child_process/child_process_error.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/installer/installation_files/impl/web_file.h"
#include "enterprise/installer/installation_files/impl/web_installation_files.h"
#include "host/tracekit/test_control.h"
#include "tests/support/fake_systemd_run/fake_systemd_run.h"
#include "tests/support/private_var_lib.h"
#include "tests/support/test_http_server/test_http_server.h"
#include "tests/support/update_sandbox.h"
#include "tools/wendrel_sign/signed_tail.h"

namespace AutoUpdate::Commands {
namespace {

using TestSupport::HttpServer;
using TestSupport::Launcher;
namespace Fake = TestSupport::FakeSystemdRun;

constexpr char kReport[] = "/var/lib/installer-report";
constexpr char kFakeCalls[] = "/var/lib/fake-calls";
constexpr char kInstallerPath[] = "/var/lib/Orvanta/linux_agent";

// Runs `body` in a child that entered the update sandbox; the child reports its own
// failures on its output.
::testing::AssertionResult InSandbox(Launcher launcher, const std::function<void()>& body) {
  return TestSupport::Detail::InIsolatedChild(
      [launcher] {
        const std::string failure = TestSupport::EnterUpdateSandbox(launcher);
        if (!failure.empty()) std::fprintf(stderr, "no sandbox: %s\n", failure.c_str());
        return failure.empty();
      },
      "no update sandbox (the tests need root)", body);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An installer that appends its arguments, directory and user to the report; `padding`
// bytes of comment make it longer.
std::string SignedInstaller(int exitCode, std::size_t padding = 0) {
  const std::string payload =
      "#!/bin/sh\n"
      "{ printf 'argv:%s' \"$0\"; for a; do printf ' %s' \"$a\"; done\n"
      "  printf '\\ncwd:%s\\nuid:%s\\n' \"$(pwd)\" \"$(id -u)\"; } >> " +
      std::string(kReport) + "\nexit " + std::to_string(exitCode) + "\n#" +
      std::string(padding, 'p') + "\n";
  const auto key =
      WendrelSign::LoadPrivateKey(std::string(WENDREL_TEST_KEY_DIR) + "/signing_key1.pem");
  return payload + WendrelSign::MakeSignedTail(payload, *key, {});
}

std::unique_ptr<Dto::Update> Record(const std::string& version, const std::string& url) {
  const auto* memory = Mek::GetInMemoryUnitFactory();
  Mek::MutableUnit unit(*Dto::Update(memory).ExportUnit(), memory);
  unit["Version"].Put(memory->CreateString(Common::StringFromUtf8(version.c_str())));
  unit["BuildUrl"].Put(memory->CreateString(Common::StringFromUtf8(url.c_str())));
  return std::make_unique<Dto::Update>(Mek::ObjectState(*unit.GetShared(), memory));
}

// The "[AutoUpdate]" lines logged since the last call.
std::vector<std::string> TakeLines() {
  std::vector<std::string> lines;
  for (const auto& line : HostTest::TraceKit::Take().lines) {
    EXPECT_EQ(line.level, 2);
    lines.push_back(line.text);
  }
  return lines;
}

// A run whose lookups are counted; `found` makes every lookup answer a newer record.
struct Counted {
  int lookups = 0;
  RunUpdateLogic::Environment Environment(std::string url, bool found = true,
                                          Common::String company = u"Orvanta") {
    RunUpdateLogic::Environment environment;
    environment.lookup = [this, url, found]() -> std::unique_ptr<Dto::Update> {
      ++lookups;
      return found ? Record("26.11.43601.1", url) : nullptr;
    };
    environment.waitMs = 0;
    environment.companyName = std::move(company);
    return environment;
  }
};

std::uint32_t CodeOfRun(RunUpdateLogic& run, const RunUpdateLogic::Environment& environment) {
  try {
    run.Run(environment);
    return 0;
  } catch (const Common::Error& error) {
    return error.GetCode();
  }
}

std::string FoundLine(const std::string& shownUrl) {
  return "[AutoUpdate] Update to version '26.11.43601.1' (url:'" + shownUrl + "').";
}

TEST(WaitForUpdateTest, AsksAtMostTheGivenTimesAndWaitsAfterEachMiss) {
  HostTest::TraceKit::Clear();
  int lookups = 0;
  std::vector<std::uint32_t> waits;
  const auto update = WaitForUpdate(
      [&]() -> std::unique_ptr<Dto::Update> {
        ++lookups;
        return lookups == 3 ? Record("27", "http://127.0.0.1:1/build") : nullptr;
      },
      [&](std::uint32_t milliseconds) {
        waits.push_back(milliseconds);
        return false;
      },
      60, 10000);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(lookups, 3);
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{10000, 10000}));
  EXPECT_EQ(
      TakeLines(),
      (std::vector<std::string>{"[AutoUpdate] Update is not found in ZAR. Wait for the update."}));
}

TEST(RunUpdateLogicTest, WithoutAnUpdateTheRunAsksSixtyTimesTracesAndSucceeds) {
  HostTest::TraceKit::Clear();
  RunUpdateLogic run;
  Counted counted;
  EXPECT_EQ(CodeOfRun(run, counted.Environment("", false)), 0u);
  EXPECT_EQ(counted.lookups, 60);
  const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
  std::vector<std::string> lines;
  for (const auto& line : journal.lines) lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[AutoUpdate] Update is not found in ZAR. Wait for the update.",
                       "[AutoUpdate] Update is not found in ZAR."}));
  const HostTest::TraceKit::TraceRecord* trace = nullptr;
  for (const auto& record : journal.records) {
    if (record.facility == 0x279 && record.code == 2) trace = &record;
  }
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->level, 4);
  ASSERT_EQ(trace->fields.size(), 3u);
  EXPECT_EQ(trace->fields[0].name, "tag");
  EXPECT_EQ(trace->fields[0].text.rfind("0x", 0), 0u);
  EXPECT_EQ(trace->fields[1].name, "file");
  EXPECT_EQ(trace->fields[1].text.rfind("enterprise/auto_update/commands/run_update_logic:", 0), 0u)
      << trace->fields[1].text;
  EXPECT_EQ(trace->fields[2].name, "function");
  EXPECT_EQ(trace->fields[2].text, "RunLogic");
}

TEST(RunUpdateLogicTest, ACancelBeforeTheWaitEndsItAfterOneLookupAsNoUpdate) {
  HostTest::TraceKit::Clear();
  RunUpdateLogic run;
  EXPECT_TRUE(run.Cancel(Common::Error(0x80004005, "stop", 0, "test", "Cancel", 0)).IsSuccess());
  Counted counted;
  counted.lookups = 0;
  RunUpdateLogic::Environment environment = counted.Environment("", false);
  environment.waitMs = RunUpdateLogic::kWaitMs;  // ended at once by the stop event
  EXPECT_EQ(CodeOfRun(run, environment), 0u);
  EXPECT_EQ(counted.lookups, 1);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             "[AutoUpdate] Update is not found in ZAR. Wait for the update.",
                             "[AutoUpdate] Update is not found in ZAR."}));
}

TEST(RunUpdateLogicTest, ACancelOfTheCommandAfterTheWaitFailsTheRunBeforeAnyRequest) {
  for (const bool throughTheCommand : {false, true}) {
    EXPECT_TRUE(InSandbox(Launcher::kFake, [&] {
      HttpServer server;
      server.Put("/build/linux_agent", {.body = SignedInstaller(0)});
      HostTest::TraceKit::Clear();
      RunUpdateLogic run;
      if (throughTheCommand) {
        run.OnCancel();
      } else {
        run.Cancel({});
      }
      Counted counted;
      EXPECT_EQ(CodeOfRun(run, counted.Environment(server.Url("/build"))),
                EnterpriseInstaller::kWebCancelled);
      EXPECT_EQ(counted.lookups, 1);
      EXPECT_EQ(TakeLines(), std::vector<std::string>{FoundLine(server.Url("/build"))});
      EXPECT_TRUE(server.Requests().empty());
      EXPECT_FALSE(std::filesystem::exists("/var/lib/Orvanta"));
    }));
  }
}

TEST(OpenTempDirectoryTest, OnlyOnePlainNameBelowVarLibIsAWorkDirectory) {
  std::unique_ptr<i_dir> work = OpenTempDirectory(u"Orvanta");
  EXPECT_EQ(Common::String(work->GetDirPath()), u"/var/lib/Orvanta/");
  EXPECT_EQ(GetInstallerPath(*work), u"/var/lib/Orvanta/linux_agent");
  for (const Common::String& name :
       {Common::String(), Common::String(u"."), Common::String(u".."), Common::String(u"a/b"),
        Common::String(u"/"), Common::String(u"a\nb"), Common::String(u"a\0b", 3)}) {
    try {
      OpenTempDirectory(name);
      ADD_FAILURE() << "accepted " << Common::Utf16ToUtf8String(name.c_str());
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kTempDirectoryError);
      EXPECT_STREQ(error.GetHead()->function, "OpenTempDirectory");
    }
  }
}

TEST(QuoteForShellTest, EveryWordIsQuotedSoTheShellSplitsNothing) {
  EXPECT_EQ(QuoteForShell({u"/var/lib/Orvanta/linux_agent", u"-a"}),
            u"'/var/lib/Orvanta/linux_agent' '-a'");
  EXPECT_EQ(QuoteForShell({u"/var/lib/it's here/a b", u"$(x)"}),
            u"'/var/lib/it'\\''s here/a b' '$(x)'");
  EXPECT_EQ(QuoteForShell({}), u"");
}

// The whole run against the local server, in the sandbox.
struct RunCase {
  const char* label;
  Launcher launcher;
  const char* fakeMode;
  int installerExit;
  std::uint32_t code;         // of the run; 0 for success
  std::size_t launcherCalls;  // records of the fake
  std::size_t installerRuns;  // lines "argv:" in the report
  bool direct;                // the direct-start line was logged
  // The work directory's name, and the installer's path as the launcher's text quotes it.
  const char* company = "Orvanta";
  const char* quotedInstaller = "'/var/lib/Orvanta/linux_agent'";
  // SIGCHLD is ignored, so that the wait for the launcher finds no child and gives -1.
  bool waitFails = false;
};

TEST(RunUpdateLogicTest, AFoundUpdateIsFetchedIntoTheWorkDirectoryAndStarted) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  const RunCase cases[] = {
      {"launcher runs it", Launcher::kFake, "inline0", 0, 0, 1, 1, false},
      {"launcher exits 3", Launcher::kFake, "exit3", 0, 0, 1, 1, true},
      {"launcher killed", Launcher::kFake, "killed", 0, kLauncherEndedWithoutExitCode, 1, 0, false},
      {"launcher cannot start", Launcher::kNotStartable, "inline0", 0, ChildProcess::kStartFailed,
       0, 0, false},
      {"no launcher", Launcher::kAbsent, "inline0", 0, 0, 0, 1, true},
      {"no launcher, installer exits 7", Launcher::kAbsent, "inline0", 7, 0, 0, 1, true},
      {"launcher's wait fails", Launcher::kFake, "exit3", 0, kLauncherEndedWithoutExitCode, 1, 0,
       false, "Orvanta", "'/var/lib/Orvanta/linux_agent'", true},
      // Nothing in the path may be split or expanded by the launcher's shell.
      {"path with shell characters", Launcher::kFake, "inline0", 0, 0, 1, 1, false,
       "Or van$HOME;`id`'s", "'/var/lib/Or van$HOME;`id`'\\''s/linux_agent'"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(InSandbox(c.launcher, [&] {
      setenv(Fake::kModeVariable, c.fakeMode, 1);
      setenv(Fake::kRecordVariable, kFakeCalls, 1);
      const std::string work = "/var/lib/" + std::string(c.company);
      const std::string installerPath = work + "/linux_agent";
      // The run makes "/var/lib/Orvanta" itself, below which its temporary directories lie;
      // a work directory of another name must exist already.
      if (work != "/var/lib/Orvanta") std::filesystem::create_directories(work);
      if (c.waitFails) signal(SIGCHLD, SIG_IGN);
      HttpServer server;
      const std::string installer = SignedInstaller(c.installerExit);
      server.Put("/build/linux_agent", {.body = installer});
      HostTest::TraceKit::Clear();
      RunUpdateLogic run;
      Counted counted;
      EXPECT_EQ(CodeOfRun(run, counted.Environment(server.Url("/build"), true,
                                                   Common::StringFromUtf8(c.company))),
                c.code);
      EXPECT_EQ(counted.lookups, 1);

      std::vector<std::string> expected = {FoundLine(server.Url("/build"))};
      if (c.launcher != Launcher::kAbsent) {
        expected.push_back("[AutoUpdate] Running installer using systemd-run.");
      }
      if (c.direct) expected.push_back("[AutoUpdate] Running installer directly.");
      EXPECT_EQ(TakeLines(), expected);

      EXPECT_EQ(ReadFile(installerPath), installer);
      struct stat status {};
      ASSERT_EQ(stat(installerPath.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0700u);

      const Fake::Calls calls = Fake::ReadCalls(kFakeCalls);
      ASSERT_EQ(calls.size(), c.launcherCalls);
      if (!calls.empty()) {
        EXPECT_EQ(calls[0], (std::vector<std::string>{
                                "/usr/local/sbin/systemd-run", "--no-ask-password", "--description",
                                "Orvanta live update", "/bin/bash", "-c",
                                std::string(c.quotedInstaller) +
                                    " '-a' '--auto-update' '--skip-registration'"}));
      }
      std::string report;
      for (std::size_t i = 0; i < c.installerRuns; ++i) {
        report += "argv:" + installerPath + " -a --auto-update --skip-registration\ncwd:" + work +
                  "\nuid:0\n";
      }
      EXPECT_EQ(ReadFile(kReport), report);
    }));
  }
}

// A run that is cancelled once its installer is in place, before anything is started.
class CancelledWhenReady final : public RunUpdateLogic {
 protected:
  void OnInstallerReady() override { static_cast<void>(Cancel({})); }
};

TEST(RunUpdateLogicTest, ACancelAfterTheDownloadStartsNothing) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  // With a launcher its start is the next; without one the direct start is.
  for (const Launcher launcher : {Launcher::kFake, Launcher::kAbsent}) {
    SCOPED_TRACE(launcher == Launcher::kFake ? "launcher" : "no launcher");
    EXPECT_TRUE(InSandbox(launcher, [&] {
      setenv(Fake::kModeVariable, "inline0", 1);
      setenv(Fake::kRecordVariable, kFakeCalls, 1);
      HttpServer server;
      const std::string installer = SignedInstaller(0);
      server.Put("/build/linux_agent", {.body = installer});
      HostTest::TraceKit::Clear();
      CancelledWhenReady run;
      Counted counted;
      EXPECT_EQ(CodeOfRun(run, counted.Environment(server.Url("/build"))),
                EnterpriseInstaller::kWebCancelled);
      EXPECT_EQ(TakeLines(), std::vector<std::string>{FoundLine(server.Url("/build"))});
      EXPECT_EQ(ReadFile(kInstallerPath), installer);
      EXPECT_TRUE(Fake::ReadCalls(kFakeCalls).empty());
      EXPECT_FALSE(std::filesystem::exists(kReport)) << "the installer ran";
    }));
  }
}

TEST(RunUpdateLogicTest, ABadInstallerFailsAfterThreeAttemptsAndLeavesNoFile) {
  EXPECT_TRUE(InSandbox(Launcher::kFake, [] {
    HttpServer server;
    server.Put("/build/linux_agent", {.body = std::string(9000, 'x')});
    RunUpdateLogic run;
    Counted counted;
    try {
      run.Run(counted.Environment(server.Url("/build")));
      ADD_FAILURE() << "nothing was thrown";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), EnterpriseInstaller::kFileNotFetched);
      EXPECT_TRUE(error.Contains(0x4000D)) << std::hex << error.GetCode();
    }
    std::size_t heads = 0;
    for (const auto& request : server.Requests()) heads += request.method == "HEAD";
    EXPECT_EQ(heads, 3u);
    EXPECT_TRUE(std::filesystem::is_empty("/var/lib/Orvanta/Temp"));
    EXPECT_FALSE(std::filesystem::exists(kInstallerPath));
    EXPECT_TRUE(Fake::ReadCalls(kFakeCalls).empty());
  }));
}

TEST(RunUpdateLogicTest, AWorkDirectoryNameThatIsNoPlainNameFailsBeforeAnyRequest) {
  EXPECT_TRUE(InSandbox(Launcher::kFake, [] {
    HttpServer server;
    server.Put("/build/linux_agent", {.body = "x"});
    for (const char16_t* company : {u"a/b", u"..", u""}) {
      SCOPED_TRACE(Common::Utf16ToUtf8String(company));
      RunUpdateLogic run;
      Counted counted;
      EXPECT_EQ(CodeOfRun(run, counted.Environment(server.Url("/build"), true, company)),
                kTempDirectoryError);
      EXPECT_TRUE(server.Requests().empty());
    }
  }));
}

// Whether `text` shows the user information or the query of the URL of the test below.
bool ShowsSecrets(const std::string& text) {
  return text.find("secret") != std::string::npos || text.find("token") != std::string::npos;
}

TEST(RunUpdateLogicTest, TheBuildUrlsCredentialsAndQueryAppearInNoLineTraceOrError) {
  EXPECT_TRUE(InSandbox(Launcher::kFake, [] {
    HttpServer server;
    // The file name follows the query, so the server looks the installer up at "/build".
    server.Put("/build", {.body = std::string(9000, 'x')});
    const std::string url =
        "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/build?token=secret";
    HostTest::TraceKit::Clear();
    RunUpdateLogic run;
    Counted counted;
    Common::Error failure;
    try {
      run.Run(counted.Environment(url));
    } catch (const Common::Error& error) {
      failure = error;
    }
    EXPECT_TRUE(failure.Contains(0x4000D)) << std::hex << failure.GetCode();
    // The download itself uses the URL as given.
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().front().path, "/build?token=secret/linux_agent");

    const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
    std::vector<std::string> lines;
    for (const auto& line : journal.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, std::vector<std::string>{FoundLine(server.Url("/build"))});
    for (const auto& record : journal.records) {
      EXPECT_FALSE(ShowsSecrets(Common::Utf16ToUtf8String(record.text.c_str())));
      for (const auto& field : record.fields) EXPECT_FALSE(ShowsSecrets(field.text)) << field.name;
      for (const auto& node : record.errorChain) {
        EXPECT_FALSE(ShowsSecrets(Common::Utf16ToUtf8String(node.message.c_str())));
      }
    }
    for (Common::Error node = failure; !node.IsSuccess(); node = node.GetSubError()) {
      EXPECT_FALSE(ShowsSecrets(Common::Utf16ToUtf8String(node.GetMessage().c_str())));
      const std::string names = node.GetFieldNames() != nullptr ? node.GetFieldNames() : "";
      for (std::size_t begin = 0; begin < names.size();) {
        const std::size_t end = std::min(names.find(',', begin), names.size());
        const char* text = node.GetTextField(names.substr(begin, end - begin).c_str());
        EXPECT_FALSE(text != nullptr && ShowsSecrets(text)) << names;
        begin = end + 1;
      }
    }
  }));
}

TEST(RunUpdateLogicTest, ACancelDuringTheDownloadEndsItWithoutRetriesStartsOrFile) {
  using namespace std::chrono_literals;
  // The server holds back what the run waits for when the cancel comes, until it ends.
  const struct {
    const char* label;
    std::chrono::milliseconds latency;  // of every answer
    std::int64_t stallAfter;            // body bytes of each GET answer before it stalls
    std::size_t cancelAt;               // requests received when the cancel comes
  } cases[] = {
      {"during the size probe", 60s, -1, 1},
      // The stream of the installer has been asked for by then, and its body never comes.
      {"during the streamed read", 0s, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(InSandbox(Launcher::kFake, [&] {
      setenv(Fake::kRecordVariable, kFakeCalls, 1);
      HttpServer server;
      server.Put("/build/linux_agent", {.body = SignedInstaller(0, 4 * 65536),
                                        .stallAfter = c.stallAfter,
                                        .latency = c.latency});
      RunUpdateLogic run;
      std::thread canceller([&] {
        ASSERT_TRUE(server.WaitForRequests(c.cancelAt, 30s));
        run.Cancel({});
      });
      Counted counted;
      EXPECT_EQ(CodeOfRun(run, counted.Environment(server.Url("/build"))),
                EnterpriseInstaller::kWebCancelled);
      canceller.join();
      EXPECT_EQ(server.Requests().size(), c.cancelAt);
      EXPECT_TRUE(Fake::ReadCalls(kFakeCalls).empty());
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::recursive_directory_iterator("/var/lib/Orvanta")) {
        left.push_back(entry.path());
      }
      EXPECT_EQ(left, std::vector<std::string>{"/var/lib/Orvanta/Temp"});
    }));
  }
}

}  // namespace
}  // namespace AutoUpdate::Commands
