// A started child process: its id, its waits, its kill and its standard input.
#pragma once

//   ChildProcess::Parameters parameters;
//   parameters.Arguments = {u"/usr/bin/installer", u"--quiet"};
//   std::shared_ptr<ChildProcess::Control> child = ChildProcess::CreateProcess(parameters);
//   std::int32_t result = child->Wait();

#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"
#include "core/include/file/file.h"
#include "enterprise/common/child_process/parameters.h"

namespace ChildProcess {

// How a waited child ended. An exit code and a signal of the same number read the same as
// the wait's result; this tells them apart.
enum class EndKind : std::uint32_t { Unknown = 0, Exited = 1, Signalled = 2 };

struct Ending {
  EndKind kind = EndKind::Unknown;
  std::int32_t value = -1;  // the exit code or the signal number; -1 when unknown
};

class Control : Common::NonCopyable {
 public:
  // Closes standard input when it is still held, then waits for the child without limit.
  virtual ~Control() = default;
  // -1 once a wait completed.
  virtual std::int32_t GetPid() = 0;
  // The exit code, the signal number, or -1 when no child is held, the wait failed or the
  // child stopped. Every piped byte has reached its sink on return.
  virtual std::int32_t Wait() = 0;
  // Ends the child once `milliseconds` have passed: SIGTERM three times, then SIGKILL.
  // 0 waits without limit.
  virtual std::int32_t Wait(std::uint32_t milliseconds) = 0;
  // SIGKILL, without waiting; nothing without a child.
  virtual void Kill() = 0;
  // The write end of a piped standard input, once; null otherwise.
  virtual std::unique_ptr<o_file> GetInput() = 0;
  // How the last completed wait found the child.
  virtual Ending GetEnding() = 0;
};

// Throws the start's Common::Error; nothing of the start survives it.
std::shared_ptr<Control> CreateProcess(const Parameters& parameters);

// The waits' result for `pid`; 0 milliseconds waits without limit. -1 for pid -1.
std::int32_t WaitForProcess(std::int32_t pid, std::uint32_t milliseconds);

}  // namespace ChildProcess
