// Tests of the logging library stand-in: log lines, line tags and its file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ext/include/logging/log.h"
#include "host/tracekit/test_control.h"

namespace {

using HostTest::TraceKit::LogLine;

void LogFormatted(void* context, std::int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Logging_Log(context, level, format, args);
  va_end(args);
}

void LogTagged(std::int32_t level, std::uint64_t tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Logging_LogWithTag(nullptr, level, tag, format, args);
  va_end(args);
}

// Each test writes into a file of its own directory below /tmp.
class TraceKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tracekit_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    path_ = directory_ + "/log";
    setenv("HOSTSTUB_LOG", path_.c_str(), 1);
    HostTest::TraceKit::Clear();
  }
  void TearDown() override {
    unsetenv("HOSTSTUB_LOG");
    unlink(path_.c_str());
    rmdir(directory_.c_str());
  }

  std::vector<std::string> FileLines() const {
    std::ifstream file(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  std::string directory_;
  std::string path_;
};

TEST_F(TraceKitTest, LogLinesAreKeptInMemoryAndInTheFile) {
  int context = 0;
  LogFormatted(&context, 2, "[AutoUpdate] DeleteUpdateLogic: %llu", 42ULL);
  Logging_LogBuffer(nullptr, 2, "version '1.2.3.4' and more", 17);
  const std::uint64_t tag = Logging_BuildLineTag("enterprise/common/vex/command/command", 120);
  LogTagged(1, tag, "Session=%s", "8E0C");

  const std::vector<LogLine> lines = HostTest::TraceKit::Take().lines;
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].context, &context);
  EXPECT_EQ(lines[0].text, "[AutoUpdate] DeleteUpdateLogic: 42");
  EXPECT_EQ(lines[1].text, "version '1.2.3.4'");
  EXPECT_EQ(lines[2].lineTag, tag);
  EXPECT_EQ(lines[2].level, 1);
  char tagText[24];
  std::snprintf(tagText, sizeof tagText, "0x%llx", static_cast<unsigned long long>(tag));
  EXPECT_EQ(FileLines(),
            (std::vector<std::string>{
                "log level=2 [AutoUpdate] DeleteUpdateLogic: 42", "log level=2 version '1.2.3.4'",
                "log level=1 tag=" + std::string(tagText) + " Session=8E0C"}));
  EXPECT_TRUE(HostTest::TraceKit::Take().lines.empty());
}

TEST_F(TraceKitTest, LineTagDependsOnFileAndLineOnly) {
  const std::uint64_t tag = Logging_BuildLineTag("a/b", 7);
  EXPECT_EQ(Logging_BuildLineTag("a/b", 7), tag);
  EXPECT_EQ(Logging_BuildLineTag("a/b", 8), tag + 1);
  EXPECT_NE(Logging_BuildLineTag("a/c", 7), tag);
}

TEST_F(TraceKitTest, TraceRecordsAreWrittenToTheFileAsOneLineEach) {
  const LoggingTracer* tracer = Logging_GetTracer();
  tracer->trace(tracer, nullptr, 5, 0, 27, u"Assertion failed: \u00e4");
  EXPECT_EQ(FileLines(),
            std::vector<std::string>{"trace level=5 facility=0x0 code=0x1b text=Assertion failed: "
                                     "\xc3\xa4"});
}

}  // namespace
