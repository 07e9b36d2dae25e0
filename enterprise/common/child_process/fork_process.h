// The fork of a child process: what it needs prepared in the parent, its side of the fork
// and the status pipe that brings a failed step back as the start's error.
#pragma once

// Everything the child uses is made before the fork: the argument and environment arrays,
// the program's path (searched in the parent; a program not found is passed on as given, so
// that execve fails with ENOENT) and the native paths. The child calls only
// async-signal-safe functions and execve.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/child_process/control.h"
#include "enterprise/common/child_process/parameters.h"

namespace ChildProcess {

enum StdHandle : std::size_t { kStdIn = 0, kStdOut = 1, kStdErr = 2 };

class ForkContext : Common::NonCopyable {
 public:
  // `environment` is set over the parent's own.
  ForkContext(std::vector<NativeString> arguments, NativeString workingDirectory,
              const std::map<NativeString, NativeString>& environment);
  // Closes every parent-side pipe end not taken out.
  ~ForkContext();

  const std::vector<NativeString>& Arguments() const noexcept { return arguments_; }
  // "[" the arguments joined by "," "]".
  Common::String CommandLineText() const;

  void SetMerge() noexcept { merge_ = true; }
  void SetNull(StdHandle handle) noexcept { inherit_[handle] = false; }
  void SetFile(StdHandle handle, const Common::String& path);
  void SetPipe(StdHandle handle) noexcept { pipe_[handle] = true; }

  // The parent's end of a pipe, once; -1 afterwards or when there is none.
  int TakeParentEnd(StdHandle handle) noexcept;

  // Forks and starts the program; the child's id. Throws kStartFailed for a failed call in
  // the parent or in the child (which is reaped then), kCommunicationFailed for a status
  // that cannot be read.
  std::int32_t ForkProcess();

 private:
  // Blocks until the child executed (empty) or failed a step (its error).
  Common::Error GetResultFromPipe(int statusEnd) const;
  Common::Error StartError(const char* call, const char16_t* file, int errnoValue,
                           Common::LineTag tag, const char* source, const char* function,
                           std::uint32_t line) const;

  std::vector<NativeString> arguments_;
  std::vector<char*> argv_;
  NativeString workingDirectory_;
  std::vector<std::string> environment_;
  std::vector<char*> envp_;
  std::string program_;
  bool merge_ = false;
  bool inherit_[3] = {true, true, true};
  NativeString files_[3];
  const char* filePaths_[3] = {nullptr, nullptr, nullptr};
  bool pipe_[3] = {false, false, false};
  int parentEnds_[3] = {-1, -1, -1};
};

// What a failed step of the child writes into the status pipe: bytes 0-3 hold its errno,
// bytes 4-7 the step (native byte order).
struct ChildStatusRecord {
  std::uint64_t value;

  static ChildStatusRecord Make(std::uint32_t step, std::int32_t errnoValue) noexcept {
    return {(static_cast<std::uint64_t>(step) << 32) | static_cast<std::uint32_t>(errnoValue)};
  }
  std::uint32_t Step() const noexcept { return static_cast<std::uint32_t>(value >> 32); }
  std::int32_t Errno() const noexcept { return static_cast<std::int32_t>(value & 0xFFFFFFFF); }
};
static_assert(sizeof(ChildStatusRecord) == 8);

namespace Detail {

// The wait with how the child ended.
Ending WaitForProcessEnding(std::int32_t pid, std::uint32_t milliseconds);
// "execve"'s program: `program` itself when it holds '/', else the first executable found
// in the absolute directories of `path`, else empty (the start then fails with ENOENT).
std::string SearchProgram(const std::string& program, const char* path);

}  // namespace Detail
}  // namespace ChildProcess
