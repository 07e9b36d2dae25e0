// The fake `systemd-run` is what the update tests trust to stand for the real one: its modes,
// its record and its broken variant are checked through the plug-in's own child start.
#include "tests/support/fake_systemd_run/fake_systemd_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "core/common/string_utils.h"
#include "enterprise/common/child_process/child_process_error.h"
#include "enterprise/common/child_process/control.h"
#include "tests/core/file/unix/scratch.h"

namespace TestSupport::FakeSystemdRun {
namespace {

ChildProcess::Ending RunFake(const std::vector<std::string>& argv, const std::string& mode) {
  setenv(kModeVariable, mode.c_str(), 1);
  ChildProcess::Parameters parameters;
  for (const std::string& argument : argv) {
    parameters.Arguments.push_back(Common::StringFromUtf8(argument.c_str()));
  }
  const std::shared_ptr<ChildProcess::Control> child = ChildProcess::CreateProcess(parameters);
  child->Wait();
  return child->GetEnding();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FakeSystemdRunTest, EveryModeRecordsItsCallAndEndsAsItSays) {
  const FileTest::ScratchDir scratch;
  const std::string record = scratch / "calls";
  const std::string marker = scratch / "ran";
  setenv(kRecordVariable, record.c_str(), 1);
  const std::string text = "echo -n \"$0 $1\" > '" + marker + "'";

  struct Case {
    const char* mode;
    ChildProcess::EndKind kind;
    std::int32_t value;
    bool runsTheText;
  } const cases[] = {
      {"inline0", ChildProcess::EndKind::Exited, 0, true},
      {"exit3", ChildProcess::EndKind::Exited, 3, false},
      {"exit0", ChildProcess::EndKind::Exited, 0, false},
      {"killed", ChildProcess::EndKind::Signalled, 9, false},
      {"bogus", ChildProcess::EndKind::Exited, 124, false},
  };
  Calls expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::remove(marker.c_str());
    const std::vector<std::string> argv = {WENDREL_FAKE_SYSTEMD_RUN, "--scope", "-q", "bash",
                                           "-c",  text,  "word one", "line\nfeed"};
    const ChildProcess::Ending ending = RunFake(argv, c.mode);
    EXPECT_EQ(ending.kind, c.kind);
    EXPECT_EQ(ending.value, c.value);
    EXPECT_EQ(ReadFile(marker), c.runsTheText ? "word one line\nfeed" : "");
    expected.push_back(argv);
  }
  EXPECT_EQ(ReadCalls(record), expected);
  unsetenv(kRecordVariable);
  unsetenv(kModeVariable);
}

TEST(FakeSystemdRunTest, TheBrokenVariantCannotBeStarted) {
  ChildProcess::Parameters parameters;
  parameters.Arguments = {Common::StringFromUtf8(WENDREL_FAKE_SYSTEMD_RUN_BAD_INTERPRETER)};
  try {
    ChildProcess::CreateProcess(parameters);
    FAIL() << "the start succeeded";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), ChildProcess::kStartFailed);
  }
}

}  // namespace
}  // namespace TestSupport::FakeSystemdRun
