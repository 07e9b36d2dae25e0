// The parent's ends of a child's pipes: standard input and the output pumps.
#define COMMON_SOURCE_NAME "enterprise/common/child_process/communication_posix"

#include "enterprise/common/child_process/communication_posix.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "core/common/error.h"
#include "core/common/localized_text.h"
#include "core/common/safe_close.h"
#include "core/common/trace.h"
#include "core/include/file/file_error.h"
#include "enterprise/common/child_process/child_process_error.h"

namespace ChildProcess {
namespace {

constexpr std::size_t kPumpBlockSize = 4096;
constexpr std::int32_t kPumpTraceLevel = 4;

Common::Error CommunicationError(Common::LineTag tag, const char* file, const char* function,
                                 std::uint32_t line) {
  return Common::Error(
      kCommunicationFailed,
      Common::GetLocalizedText(Common::MessageKey::ChildProcessCommunicationFailed), tag, file,
      function, line);
}

Common::Error PosixCommunicationError(int errnoValue, Common::LineTag tag, const char* file,
                                      const char* function, std::uint32_t line) {
  Common::Error error = CommunicationError(tag, file, function, line);
  Common::AddPosixError(error, errnoValue);
  return error;
}

// The sink's failure, taken out of it, traced under the pump's code.
void TraceSinkFailure(o_file& sink, std::uint32_t line) {
  Common::Error error = CommunicationError(ERROR_LOCATION_AT("Communicate", line));
  error.AddSubError(TakeLastError(sink));
  Common::TraceError(kPumpTraceLevel, error);
}

bool SinkFailed(const o_file& sink) { return sink.GetLastError().GetCode() != 0; }

// A SIGPIPE that the failed write raised while blocked would otherwise strike the thread as
// soon as its mask is restored.
void ConsumePendingSigpipe() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) != 1) return;
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec none{};
  while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
  }
}

std::int32_t RunPump(void* pump) {
  Communicate(*static_cast<OutputCommunicationLogic*>(pump));
  return 0;
}

}  // namespace

InputCommunicationLogic::~InputCommunicationLogic() {
  if (descriptor_ != -1) Common::SafeClose(descriptor_);
}

bool InputCommunicationLogic::Write(const void* data, std::uint64_t size, std::uint64_t& count) {
  count = 0;
  if (GetLastError().GetCode() != 0) return false;
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  int result = pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  if (result != 0) {
    return Fail(PosixCommunicationError(result, ERROR_LOCATION_AT("Write", __LINE__)));
  }
  const ssize_t written = write(descriptor_, data, static_cast<std::size_t>(size));
  const int writeErrno = errno;
  if (written < 0) {
    if (writeErrno == EPIPE) {
      ConsumePendingSigpipe();
      SetLastError(MakeFileError(FileErrorCode::PipeClosed, ERROR_LOCATION_AT("Write", __LINE__)));
    } else {
      SetLastError(PosixCommunicationError(writeErrno, ERROR_LOCATION_AT("Write", __LINE__)));
    }
  } else {
    count = static_cast<std::uint64_t>(written);
  }
  result = pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (result != 0 && !HasFailed()) {
    SetLastError(PosixCommunicationError(result, ERROR_LOCATION_AT("Write", __LINE__)));
  }
  return !HasFailed();
}

OutputCommunicationLogic::~OutputCommunicationLogic() {
  if (descriptor_ != -1) Common::SafeClose(descriptor_);
}

void Communicate(OutputCommunicationLogic& pump) {
  std::vector<char> buffer(kPumpBlockSize);
  o_file& sink = pump.GetSink();
  for (;;) {
    const ssize_t length = read(pump.GetDescriptor(), buffer.data(), buffer.size());
    if (length > 0) {
      std::uint64_t count = 0;
      sink.Write(buffer.data(), static_cast<std::uint64_t>(length), count);
      if (SinkFailed(sink)) {
        TraceSinkFailure(sink, __LINE__);
        return;
      }
    } else if (length == 0) {
      break;
    } else {
      Common::TraceError(kPumpTraceLevel, PosixCommunicationError(
                                              errno, ERROR_LOCATION_AT("Communicate", __LINE__)));
      break;
    }
  }
  if (!sink.GetLastError().IsSuccess()) {
    TraceSinkFailure(sink, __LINE__);
    return;
  }
  sink.Flush();
  if (!SinkFailed(sink)) return;
  Common::Error flushError = TakeLastError(sink);
  if (flushError.GetCode() == ToCode(FileErrorCode::NotSupported)) return;
  Common::Error error = CommunicationError(ERROR_LOCATION_AT("Communicate", __LINE__));
  error.AddSubError(flushError);
  Common::TraceError(kPumpTraceLevel, error);
}

CommunicationLogic::~CommunicationLogic() {
  if (stdOutThread_ != nullptr) stdOutThread_->Wait();
  if (stdErrThread_ != nullptr) stdErrThread_->Wait();
  stdErrThread_.reset();
  stdOutThread_.reset();
  stdErr_.reset();
  stdOut_.reset();
}

void CommunicationLogic::SetStdOutPump(int descriptor, std::shared_ptr<o_file> sink) {
  stdOut_ = std::make_unique<OutputCommunicationLogic>(descriptor, std::move(sink));
}

void CommunicationLogic::SetStdErrPump(int descriptor, std::shared_ptr<o_file> sink) {
  stdErr_ = std::make_unique<OutputCommunicationLogic>(descriptor, std::move(sink));
}

void CommunicationLogic::Start() {
  if (stdOut_ != nullptr) stdOutThread_ = std::make_unique<Common::Thread>(&RunPump, stdOut_.get());
  if (stdErr_ != nullptr) stdErrThread_ = std::make_unique<Common::Thread>(&RunPump, stdErr_.get());
}

}  // namespace ChildProcess
