// Tests of the child's pipes: the pump's blocks, flush and failures, and the input's
// closed-pipe failure without a signal.
#include "enterprise/common/child_process/communication_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/include/file/file_error.h"
#include "enterprise/common/child_process/child_process_error.h"
#include "tests/core/common/recording_trace_sink.h"
#include "tests/enterprise/common/child_process/recording_sink.h"

namespace ChildProcess {
namespace {

using Testing::RecordingSink;

constexpr std::uint32_t kNotSupported = ToCode(FileErrorCode::NotSupported);
constexpr std::uint32_t kWriteFailed = ToCode(FileErrorCode::WriteFailed);

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    read = ends[0];
    write = ends[1];
  }
};

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  return bytes;
}

TEST(CommunicateTest, ForwardsBlocksThenFlushesOnceOrTracesTheSinksFailure) {
  struct Case {
    const char* label;
    std::size_t size;
    bool failFirstWrite;
    std::uint32_t flushError;
    int flushes;
    std::vector<std::uint32_t> traced;
  } const cases[] = {
      {"10000 bytes", 10000, false, 0, 1, {}},
      {"no output", 0, false, 0, 1, {}},
      {"sink fails its first write", 10000, true, 0, 0, {kCommunicationFailed}},
      {"flush not supported", 100, false, kNotSupported, 1, {}},
      {"flush fails", 100, false, kWriteFailed, 1, {kCommunicationFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Common::Testing::RecordingTraceSink trace(true);
    Common::RegisterTraceLogic(&trace);
    auto sink = std::make_shared<RecordingSink>();
    sink->failFirstWrite = c.failFirstWrite;
    sink->flushError = c.flushError;
    const Pipe pipe;
    const std::string sent = Bytes(c.size);
    ASSERT_EQ(write(pipe.write, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    close(pipe.write);
    {
      OutputCommunicationLogic pump(pipe.read, sink);
      Communicate(pump);
    }
    Common::UnregisterTraceLogic(&trace);

    std::vector<std::uint32_t> traced;
    for (const auto& record : trace.records) {
      EXPECT_EQ(record.level, 4);
      traced.push_back(record.errorCode);
    }
    EXPECT_EQ(traced, c.traced);
    EXPECT_EQ(sink->flushes, c.flushes);
    EXPECT_TRUE(sink->GetLastError().IsSuccess());
    if (!c.failFirstWrite) {
      EXPECT_EQ(sink->data, sent);
      for (const std::size_t size : sink->writes) EXPECT_LE(size, 4096u);
    } else {
      EXPECT_EQ(sink->writes.size(), 1u);
    }
  }
}

TEST(CommunicationLogicTest, PumpsBothStreamsAndJoinsThemWhenDestroyed) {
  auto out = std::make_shared<RecordingSink>();
  auto err = std::make_shared<RecordingSink>();
  const Pipe outPipe;
  const Pipe errPipe;
  {
    CommunicationLogic logic;
    logic.SetStdOutPump(outPipe.read, out);
    logic.SetStdErrPump(errPipe.read, err);
    logic.Start();
    const std::string outText = Bytes(20000);
    ASSERT_EQ(write(outPipe.write, outText.data(), outText.size()), 20000);
    ASSERT_EQ(write(errPipe.write, "error", 5), 5);
    close(outPipe.write);
    close(errPipe.write);
  }
  EXPECT_EQ(out->data, Bytes(20000));
  EXPECT_EQ(err->data, "error");
  EXPECT_EQ(out->flushes + err->flushes, 2);
}

bool SigpipePending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST(InputCommunicationLogicTest, ClosedPipeFailsStickilyWithoutASignal) {
  const Pipe pipe;
  close(pipe.read);
  InputCommunicationLogic input(pipe.write);
  std::uint64_t count = 99;
  EXPECT_FALSE(input.Write("data", 4, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(input.GetLastError().GetCode(), ToCode(FileErrorCode::PipeClosed));
  EXPECT_FALSE(SigpipePending());

  // Held: nothing is written until the error is taken.
  count = 99;
  EXPECT_FALSE(input.Write("data", 4, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TakeLastError(input).GetCode(), ToCode(FileErrorCode::PipeClosed));
  EXPECT_FALSE(input.Write("data", 4, count));
  EXPECT_EQ(input.GetLastError().GetCode(), ToCode(FileErrorCode::PipeClosed));
  EXPECT_FALSE(SigpipePending());
}

TEST(InputCommunicationLogicTest, WritesWhatThePipeTakes) {
  const Pipe pipe;
  {
    InputCommunicationLogic input(pipe.write);
    std::uint64_t count = 0;
    EXPECT_TRUE(input.Write("hello", 5, count));
    EXPECT_EQ(count, 5u);
  }
  char buffer[8] = {};
  EXPECT_EQ(read(pipe.read, buffer, sizeof buffer), 5);
  EXPECT_EQ(read(pipe.read, buffer, sizeof buffer), 0);
  close(pipe.read);
}

}  // namespace
}  // namespace ChildProcess
