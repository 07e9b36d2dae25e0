// Tests of assertion reports under each ORVANTA_SAFE_ASSERT setting, each in a fresh child.
#include "core/common/assert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/common/module_path.h"
#include "core/common/string_utils.h"
#include "tests/core/common/recording_trace_sink.h"

namespace Common {
namespace {

using Testing::RecordingTraceSink;

constexpr char kReport[] = "Assertion failed: x, file f, line 3";

// Redirects a descriptor into a temporary file until Take.
class CapturedDescriptor {
 public:
  explicit CapturedDescriptor(int descriptor)
      : descriptor_(descriptor), saved_(dup(descriptor)), file_(std::tmpfile()) {
    std::fflush(nullptr);
    dup2(fileno(file_), descriptor_);
  }
  ~CapturedDescriptor() { std::fclose(file_); }

  std::string Take() {
    std::fflush(nullptr);
    dup2(saved_, descriptor_);
    close(saved_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  int descriptor_;
  int saved_;
  std::FILE* file_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Target { None, Out, Err, File };

struct Case {
  const char* assert;   // ORVANTA_SAFE_ASSERT; null: unset
  const char* logFile;  // ORVANTA_SAFE_ASSERT_LOGFILE; null: unset
  int result;
  Target target;  // where the report is written
  bool stack;     // whether stack lines follow it
  std::size_t records;
};

class AssertTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { SetEnvironment(nullptr, nullptr); }

  static void SetEnvironment(const char* assert, const char* logFile) {
    auto set = [](const char* name, const char* value) {
      value ? setenv(name, value, 1) : unsetenv(name);
    };
    set("ORVANTA_SAFE_ASSERT", assert);
    set("ORVANTA_SAFE_ASSERT_LOGFILE", logFile);
  }

  static std::string LogPath() { return testing::TempDir() + "assert_test.log"; }

  // Runs in the child: reports x/f/3 and exits 0 when everything matches the case.
  [[noreturn]] static void ReportAndCheck(const Case& c) {
    RecordingTraceSink sink;
    RegisterTraceLogic(&sink);
    CapturedDescriptor out(STDOUT_FILENO);
    CapturedDescriptor err(STDERR_FILENO);
    const int result = AssertFailed("x", "f", 3);
    const std::string outText = out.Take();
    const std::string errText = err.Take();
    const std::string fileText = ReadFile(LogPath());
    UnregisterTraceLogic(&sink);

    std::string problems;
    auto expect = [&problems](bool holds, const std::string& what) {
      if (!holds) problems += what + "\n";
    };
    expect(result == c.result, "result " + std::to_string(result));
    const std::string& written = c.target == Target::Out   ? outText
                                 : c.target == Target::Err ? errText
                                                           : fileText;
    expect(c.target == Target::Out || outText.empty(), "stdout: " + outText);
    expect(c.target == Target::Err || errText.empty(), "stderr: " + errText);
    expect(c.target == Target::File || fileText.empty(), "file: " + fileText);
    std::string stackLines;
    if (c.target != Target::None) {
      const std::string first = std::string(kReport) + "\n";
      expect(written.compare(0, first.size(), first) == 0, "report: " + written);
      stackLines = written.substr(std::min(first.size(), written.size()));
      expect(c.stack != stackLines.empty(), "stack lines: " + stackLines);
    }
    expect(sink.records.size() == c.records, "records " + std::to_string(sink.records.size()));
    if (c.records >= 1) {
      const auto& report = sink.records[0];
      expect(report.level == 5 && report.facility == 0 && report.code == 27, "record kind");
      expect(report.text == StringFromUtf8(kReport), "record text");
    }
    if (c.records == 2) {
      const String stack = sink.records[1].text;
      expect(!stack.empty() && sink.records[1].code == 27, "stack record");
      if (!stackLines.empty()) {
        expect(Utf16ToUtf8String(stack.c_str()) + "\n" == stackLines, "stack record text");
      }
    }
    if (!problems.empty()) {
      std::fputs(problems.c_str(), stderr);
      std::_Exit(1);
    }
    std::_Exit(0);
  }
};

TEST_F(AssertTest, ReportFollowsTheConfiguration) {
  const std::string logPath = LogPath();
  const Case cases[] = {
      {nullptr, nullptr, 1, Target::Err, true, 2},
      {"", "stdout", 1, Target::Err, true, 2},
      {"log stack", "stdout", 1, Target::Out, true, 0},
      {"log", logPath.c_str(), 1, Target::File, false, 0},
      {"log", nullptr, 1, Target::Err, false, 0},
      {"0x4C", "stderr", 1, Target::Err, true, 2},
      {"4", "/nonexistent/dir/log", 1, Target::Err, false, 0},
      {"event", nullptr, 1, Target::None, false, 1},
      {"event  stack", nullptr, 1, Target::None, false, 2},
      {"stack", nullptr, 1, Target::None, false, 0},
      {"break msgbox", nullptr, 1, Target::None, false, 0},
      {"   ", nullptr, 1, Target::None, false, 0},
      {"log beep", nullptr, 0, Target::None, false, 0},
      {"beep log", nullptr, 0, Target::None, false, 0},
      {"0", nullptr, 0, Target::None, false, 0},
  };
  for (const Case& c : cases) {
    std::remove(logPath.c_str());
    SetEnvironment(c.assert, c.logFile);
    EXPECT_EXIT(ReportAndCheck(c), testing::ExitedWithCode(0), "")
        << (c.assert ? c.assert : "(unset)") << " / " << (c.logFile ? c.logFile : "(unset)");
  }
  std::remove(logPath.c_str());
}

TEST_F(AssertTest, AbortEndsTheProcessWithoutOutput) {
  SetEnvironment("0x20", nullptr);
  EXPECT_EXIT(AssertFailed("x", "f", 3), testing::KilledBySignal(SIGABRT), "^$");
  SetEnvironment("log abort", nullptr);
  EXPECT_EXIT(AssertFailed("x", "f", 3), testing::KilledBySignal(SIGABRT),
              "^Assertion failed: x, file f, line 3\n$");
}

TEST_F(AssertTest, LongReportIsCut) {
  SetEnvironment("log", nullptr);
  const std::string expression(600, 'e');
  const std::string expected = ("Assertion failed: " + expression).substr(0, 539) + "\n";
  EXPECT_EXIT(
      {
        CapturedDescriptor err(STDERR_FILENO);
        AssertFailed(expression.c_str(), "f", 3);
        std::_Exit(err.Take() == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(AssertTest, UnexpectedErrorNamesModuleFileAndReason) {
  SetEnvironment("log msgbox", nullptr);
  const std::string module = GetOwnModuleFileName();
  EXPECT_EXIT(
      {
        CapturedDescriptor err(STDERR_FILENO);
        const int withText = ReportUnexpectedError(ENOENT, "f.cpp", 7, "opening");
        const int withoutText = ReportUnexpectedError(EBADF, "g.cpp", 9);
        const std::string expected =
            module + ": f.cpp:7: opening: Unexpected error: No such file or directory.\n" + module +
            ": g.cpp:9: Unexpected error: Bad file descriptor.\n";
        std::_Exit(withText == 1 && withoutText == 1 && err.Take() == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(AssertTest, CallbackCanBeReplacedOrRemoved) {
  SetEnvironment("event", nullptr);
  EXPECT_EXIT(
      {
        static std::string received;
        SetAssertionCallback(
            [](std::int32_t level, std::uint16_t, std::uint16_t code, const char* text) {
              received += std::to_string(level) + "/" + std::to_string(code) + ":" + text;
            });
        AssertFailed("x", "f", 3);
        SetAssertionCallback(nullptr);
        AssertFailed("y", "f", 4);
        std::_Exit(received == std::string("5/27:") + kReport ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(AssertActions, WordsAndNumbers) {
  struct Parse {
    const char* value;
    std::uint32_t flags;
    bool readsLogTarget;
  };
  const std::string longList = "log" + std::string(130, ' ') + "beep";
  const Parse cases[] = {
      {"0x20", 0x20, false},
      {"0X4e", 0x4E, true},
      {"44", 0x44, true},
      {"log stack", 0x44, true},
      {"debug  event", 0x0A, false},
      {"log beep", Detail::kAssertOff, true},
      {"beep log", Detail::kAssertOff, false},
      {"0", Detail::kAssertOff, false},
      {"0x", Detail::kAssertOff, false},
      {"000000020", 0x20, false},  // leading zeros beyond eight digits
      {"0x0000000044", 0x44, true},
      {"100000000", Detail::kAssertOff, false},  // beyond 32 bits: no flag word
      {"  ", 0, false},
      {longList.c_str(), 0x04, true},
  };
  for (const Parse& c : cases) {
    bool readsLogTarget = !c.readsLogTarget;
    EXPECT_EQ(Detail::ParseAssertActions(c.value, &readsLogTarget), c.flags) << c.value;
    EXPECT_EQ(readsLogTarget, c.readsLogTarget) << c.value;
  }
}

TEST(DebuggerDetection, NoTracerUnderTest) { EXPECT_FALSE(IsDebuggerAttached()); }

}  // namespace
}  // namespace Common
