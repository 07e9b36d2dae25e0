// The fork of a child process: the child's side, the status pipe and the wait.
#define COMMON_SOURCE_NAME "enterprise/common/child_process/fork_process"

#include "enterprise/common/child_process/fork_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/common/error_info.h"
#include "core/common/localized_text.h"
#include "core/common/safe_close.h"
#include "core/common/time_ms.h"
#include "core/common/unix/thread.h"
#include "enterprise/common/child_process/child_process_error.h"

// Starts a program in a child process and reports a failed start as an exception in the parent.
// ForkContext's constructor builds the argument and environment arrays and finds the program's
// path, the setters record the handle plan, and ForkProcess makes the pipes and forks. The child
// runs RunChild on a ForkSnapshot that points into the context, and sends a failed step through a
// close-on-exec status pipe. The parent blocks on that pipe: end of file means that execve
// succeeded, a record becomes the error. WaitForProcessEnding reaps children, both after a failed
// start and for the control's waits.
extern char** environ;

namespace ChildProcess {
namespace {

using CallErrorInfo =
    Common::ErrorInfo<Common::WideTextField<"cmdline">, Common::TextField<"libcCall">>;
using FileCallErrorInfo =
    Common::ErrorInfo<Common::WideTextField<"cmdline">, Common::TextField<"libcCall">,
                      Common::WideTextField<"file">>;

// Steps of the child; a failed one travels through the status pipe.
enum Step : std::uint32_t {
  kOpenNull = 1,
  kOpenFile = 2,  // + handle
  kDupFile = 5,   // + handle
  kDupNull = 8,   // + handle
  kDupMerge = 11,
  kDupPipe = 12,  // + handle
  kChdir = 15,
  kSetenv = 16,  // no longer made: the environment is ready before the fork
  kExec = 17,
};

// Resetting the variable to -1 makes a second call harmless, so closeAll can run over descriptors
// that were closed or handed on earlier.
void CloseIfOpen(int& descriptor) noexcept {
  if (descriptor != -1) close(descriptor);
  descriptor = -1;
}

// Moves a descriptor that took one of the places 0, 1 and 2 (free because the host closed
// them) to 3 or above, close-on-exec, so that the child's dup2 onto its standard handles
// never overwrites it. Async-signal-safe; false with errno set when no place was left.
bool MoveAboveStandardHandles(int& descriptor) noexcept {
  // -1 passes as true, so a failed open or an unused pipe end goes through unchanged with its
  // errno.
  if (descriptor == -1 || descriptor > 2) return true;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(descriptor);
  // The caller's variable is overwritten on failure too: it then holds -1, and a later cleanup
  // does not close the old number a second time.
  descriptor = moved;
  errno = error;
  return moved != -1;
}

// The mode 0644 matters only when `flags` holds O_CREAT, and the process's umask still applies to
// it.
int OpenAboveStandardHandles(const char* path, int flags) noexcept {
  int descriptor = open(path, flags | O_CLOEXEC, 0644);
  return MoveAboveStandardHandles(descriptor) ? descriptor : -1;
}

// The snapshot of the context that the child works from, and the files it opened.
struct ForkSnapshot {
  // The pointers borrow from the ForkContext and stay valid in the child's copy of memory. Nothing
  // may change the context between filling this and the fork.
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* workingDirectory;
  bool merge;
  const bool* inherit;
  const char* const* files;
  const bool* pipe;
  // Indexed by handle; -1 where no pipe was made.
  int childEnds[3];
  int statusEnd;
};

// The descriptors the child closes once its handles are set up.
struct DescrptorsAutoCloseContext {
  int files[3] = {-1, -1, -1};
  int null = -1;
  ~DescrptorsAutoCloseContext() {
    for (int& file : files) CloseIfOpen(file);
    CloseIfOpen(null);
  }
};

// Async-signal-safe only. 0 on success, else the failed step (errno kept).
std::uint32_t RedirectHandles(const ForkSnapshot& plan) {
  // Its destructor closes the opened files on each return. By then dup2 has put copies at 0, 1 and
  // 2, which stay open.
  DescrptorsAutoCloseContext opened;
  auto openNull = [&opened]() -> bool {
    // One descriptor serves every null handle, so it is opened for reading and writing, and only
    // on first need.
    if (opened.null == -1) opened.null = OpenAboveStandardHandles("/dev/null", O_RDWR);
    return opened.null != -1;
  };
  // The order matters for merging: handle 1 must have its final target before handle 2 is copied
  // from it.
  for (int handle = 0; handle < 3; ++handle) {
    if (handle == kStdErr && plan.merge) {
      if (dup2(1, 2) == -1) return kDupMerge;
      continue;
    }
    if (plan.pipe[handle]) {
      // The child's ends are at 3 or above, so source and target differ. With equal numbers dup2
      // would do nothing and leave close-on-exec set, and the program would start without the
      // handle.
      if (dup2(plan.childEnds[handle], handle) == -1) return kDupPipe + handle;
    } else if (plan.files[handle] != nullptr) {
      const int flags = handle == kStdIn ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
      opened.files[handle] = OpenAboveStandardHandles(plan.files[handle], flags);
      if (opened.files[handle] == -1) return kOpenFile + handle;
      if (dup2(opened.files[handle], handle) == -1) return kDupFile + handle;
    } else if (!plan.inherit[handle]) {
      if (!openNull()) return kOpenNull;
      if (dup2(opened.null, handle) == -1) return kDupNull + handle;
    }
  }
  return 0;
}

// The handles are set up before chdir, so a relative file path is opened against the parent's
// directory, not the child's new one. Only a failure gets past execve, and it ends in the record
// and _exit.
[[noreturn]] void RunChild(const ForkSnapshot& plan) {
  std::uint32_t step = RedirectHandles(plan);
  if (step == 0) {
    // Nothing of the parent's stays open in the program but what its handles name.
    if (plan.statusEnd > 3) close_range(3, static_cast<unsigned>(plan.statusEnd) - 1, 0);
    // The status end itself is spared, as it must still carry an error; its close-on-exec flag
    // closes it at a successful execve. With statusEnd 5, the call above closes 3 to 4 and this
    // one everything from 6 up. With statusEnd 3 there is nothing below it to close.
    close_range(static_cast<unsigned>(plan.statusEnd) + 1, ~0U, 0);
    sigset_t all;
    sigfillset(&all);
    // The signal mask survives execve. If the forking thread had SIGTERM blocked, the program
    // would inherit that, and the SIGTERM of a timed wait would stay pending.
    pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
    if (plan.workingDirectory != nullptr && chdir(plan.workingDirectory) != 0) {
      step = kChdir;
    } else {
      // A bare name that the search did not find must not run a file of the working
      // directory.
      if (plan.program[0] == '\0') {
        // SearchProgram returns an empty path for a name it did not find; this gives the record
        // the same errno that a missing file would.
        errno = ENOENT;
      } else {
        execve(plan.program, plan.argv, plan.envp);
      }
      step = kExec;
    }
  }
  // A program not found gives step 17 and errno 2, packed as 0x1100000002.
  const ChildStatusRecord record = ChildStatusRecord::Make(step, errno);
  const ssize_t ignored = write(plan.statusEnd, &record, sizeof record);
  static_cast<void>(ignored);
  // _exit skips the exit handlers and the flushing of stdio buffers that the child copied from the
  // host; running them would repeat the host's output or cleanup.
  _exit(127);
}

// Steps made of a base plus a handle fall into ranges: 1 to 4 are opens, 5 to 14 are dup2 calls. A
// new step must keep these ranges and the file lookup of GetResultFromPipe intact.
const char* LibcCallOf(std::uint32_t step) {
  if (step >= kOpenNull && step < kDupFile) return "open";
  if (step >= kDupFile && step < kChdir) return "dup2";
  switch (step) {
    case kChdir:
      return "chdir";
    case kSetenv:
      return "setenv";
    case kExec:
      return "execvp";
    default:
      return "<unknown>";
  }
}

}  // namespace

ForkContext::ForkContext(std::vector<NativeString> arguments, NativeString workingDirectory,
                         const std::map<NativeString, NativeString>& environment)
    : arguments_(std::move(arguments)), workingDirectory_(std::move(workingDirectory)) {
  for (NativeString& argument : arguments_) {
    // argv_ points into the strings of arguments_, so that vector must not be changed after this
    // loop.
    argv_.push_back(const_cast<char*>(argument.Native().c_str()));
  }
  argv_.push_back(nullptr);

  // Another thread's setenv may put a new text in an entry's place while this runs (glibc
  // keeps the old one alive), so every pointer is read once.
  std::map<std::string, std::string> merged;
  char** const entries = std::atomic_ref<char**>(environ).load(std::memory_order_relaxed);
  for (char** entry = entries; entry != nullptr; ++entry) {
    const char* text = std::atomic_ref<char*>(*entry).load(std::memory_order_relaxed);
    if (text == nullptr) break;
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr) continue;
    // The split is at the first '=', so "A=b=c" gives the name "A" and the value "b=c". emplace
    // keeps the first entry when the parent's environment holds a name twice.
    merged.emplace(std::string(text, static_cast<std::size_t>(equals - text)), equals + 1);
  }
  // Assignment, unlike the emplace above, lets the caller's value replace the parent's.
  for (const auto& [name, value] : environment) merged[name.Native()] = value.Native();
  for (const auto& [name, value] : merged) {
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append(1, '=').append(value);
    environment_.push_back(std::move(entry));
  }
  // A separate loop, because a push_back that reallocates environment_ would move short strings
  // and leave earlier pointers dangling.
  for (std::string& entry : environment_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);

  const auto path = merged.find("PATH");
  // The search uses the merged environment, so a PATH set for the child decides where its program
  // is found.
  program_ = Detail::SearchProgram(arguments_.front().Native(),
                                   path != merged.end() ? path->second.c_str() : nullptr);
}

ForkContext::~ForkContext() {
  for (int& end : parentEnds_) CloseIfOpen(end);
}

Common::String ForkContext::CommandLineText() const {
  Common::String text = u"[";
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    if (i != 0) text += u',';
    text += arguments_[i].Wide();
  }
  text += u']';
  return text;
}

void ForkContext::SetFile(StdHandle handle, const Common::String& path) {
  files_[handle] = NativeString(path);
  // The pointer is taken from the stored member, not from a temporary, because the child reads it
  // after the fork.
  filePaths_[handle] = files_[handle].Native().c_str();
}

// Ownership passes to the caller; the destructor skips the end because its place now holds -1.
int ForkContext::TakeParentEnd(StdHandle handle) noexcept {
  const int end = parentEnds_[handle];
  parentEnds_[handle] = -1;
  return end;
}

// The errno comes as a parameter because building the texts here may change the global one.
Common::Error ForkContext::StartError(const char* call, const char16_t* file, int errnoValue,
                                      Common::LineTag tag, const char* source, const char* function,
                                      std::uint32_t line) const {
  const Common::String commandLine = CommandLineText();
  const char16_t* message = Common::GetLocalizedText(Common::MessageKey::ChildProcessStartFailed);
  Common::Error error = file != nullptr
                            ? FileCallErrorInfo::Make(kStartFailed, message, commandLine.c_str(),
                                                      call, file, tag, source, function, line)
                            : CallErrorInfo::Make(kStartFailed, message, commandLine.c_str(), call,
                                                  tag, source, function, line);
  Common::AddPosixError(error, errnoValue);
  return error;
}

// Both pipe ends and the child's id are settled here: on success the parent's ends are in
// parentEnds_ and the child is running the program; on a throw every local descriptor is closed.
std::int32_t ForkContext::ForkProcess() {
  int status[2] = {-1, -1};
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  auto closeAll = [&] {
    for (int& end : status) CloseIfOpen(end);
    for (auto& ends : pipes) {
      for (int& end : ends) CloseIfOpen(end);
    }
  };
  // Close-on-exec from the start, so that no other child started meanwhile inherits them;
  // the child's dup2 onto 0, 1 and 2 clears it where it must.
  auto fail = [&](const char* call, std::uint32_t line) {
    // Read before closeAll, whose close calls may change it.
    const int error = errno;
    closeAll();
    return StartError(call, nullptr, error, ERROR_LOCATION_AT("ForkProcess", line));
  };
  auto moveUp = [&](int(&ends)[2]) {
    for (int& end : ends) {
      if (!MoveAboveStandardHandles(end)) throw fail("fcntl", __LINE__);
    }
  };
  if (pipe2(status, O_CLOEXEC) != 0) throw fail("pipe", __LINE__);
  moveUp(status);
  for (int handle = 0; handle < 3; ++handle) {
    // A merged standard error shares handle 1, so a pipe for it would have no writer.
    if (!pipe_[handle] || (handle == kStdErr && merge_)) continue;
    if (pipe2(pipes[handle], O_CLOEXEC) != 0) throw fail("pipe", __LINE__);
    moveUp(pipes[handle]);
  }
  // The child's end of each pipe: the read end for input, the write end for output.
  const ForkSnapshot plan{
      program_.c_str(),
      argv_.data(),
      envp_.data(),
      workingDirectory_.Native().empty() ? nullptr : workingDirectory_.Native().c_str(),
      merge_,
      inherit_,
      filePaths_,
      pipe_,
      {pipes[kStdIn][0], pipes[kStdOut][1], pipes[kStdErr][1]},
      status[1]};
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    closeAll();
    throw StartError("fork", nullptr, error, ERROR_LOCATION_AT("ForkProcess", __LINE__));
  }
  // RunChild never returns. In a host with several threads only the forking one exists in the
  // child, and a lock held by another stays locked, hence the restriction to async-signal-safe
  // calls.
  if (pid == 0) RunChild(plan);

  // The parent's copies must go before the read below: while this write end is open, the status
  // pipe never reaches end of file and the start would hang. Likewise an output pump would not see
  // the end of the output while the parent held a write end.
  CloseIfOpen(status[1]);
  CloseIfOpen(pipes[kStdIn][0]);
  CloseIfOpen(pipes[kStdOut][1]);
  CloseIfOpen(pipes[kStdErr][1]);
  parentEnds_[kStdIn] = std::exchange(pipes[kStdIn][1], -1);
  parentEnds_[kStdOut] = std::exchange(pipes[kStdOut][0], -1);
  parentEnds_[kStdErr] = std::exchange(pipes[kStdErr][0], -1);
  Common::Error result = GetResultFromPipe(status[0]);
  CloseIfOpen(status[0]);
  if (result.IsSuccess()) return pid;
  // Reaps the child that reported the failure, so that no zombie is left. Its exit code 127 is
  // dropped, as the error says more.
  WaitForProcess(pid, 0);
  throw result;
}

Common::Error ForkContext::GetResultFromPipe(int statusEnd) const {
  ChildStatusRecord record{};
  ssize_t count;
  do {
    count = read(statusEnd, &record, sizeof record);
  } while (count < 0 && errno == EINTR);
  // No bytes means that the last write end was closed by the successful execve.
  if (count == 0) return Common::Error();
  if (count < 0) {
    Common::Error error(
        kCommunicationFailed,
        Common::GetLocalizedText(Common::MessageKey::ChildProcessCommunicationFailed),
        ERROR_LOCATION_AT("GetResultFromPipe", __LINE__));
    Common::AddPosixError(error, errno);
    return error;
  }
  if (count != sizeof record) {
    return Common::Error(
        kCommunicationFailed,
        Common::GetLocalizedText(Common::MessageKey::ChildProcessCommunicationFailed),
        ERROR_LOCATION_AT("GetResultFromPipe", __LINE__));
  }
  const std::uint32_t step = record.Step();
  const char16_t* file = nullptr;
  if (step == kOpenNull) {
    file = u"/dev/null";
  } else if (step >= kOpenFile && step < kDupFile) {
    // Step 4 is kOpenFile + 2, so it names the file of standard error. The dup2 and exec steps
    // carry no file.
    file = files_[step - kOpenFile].Wide().c_str();
  } else if (step == kChdir) {
    file = workingDirectory_.Wide().c_str();
  }
  return StartError(LibcCallOf(step), file, record.Errno(),
                    ERROR_LOCATION_AT("GetResultFromPipe", __LINE__));
}

namespace Detail {

// A name with '/' is returned unsearched; a relative one is then resolved by execve, after the
// child's chdir.
std::string SearchProgram(const std::string& program, const char* path) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const std::string directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = directories.find(':', begin);
    // For "/usr/bin::/bin" the rounds see "/usr/bin", an empty entry that is skipped, and "/bin".
    // The last entry has no ':' after it, and npos takes the rest.
    const std::string_view directory =
        std::string_view(directories).substr(begin, end == std::string::npos ? end : end - begin);
    // An empty or relative entry would be resolved against the child's working directory,
    // not the one the search looked in.
    if (!directory.empty() && directory.front() == '/') {
      std::string candidate(directory);
      candidate.push_back('/');
      candidate.append(program);
      struct stat status {};
      // The file type is checked as well because directories usually pass the X_OK test too.
      if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (end == std::string::npos) return std::string();
    begin = end + 1;
  }
}

// Without a limit waitpid blocks; with one the child is polled at most 50 ms apart. For 120 ms the
// sleeps are about 50, 50 and 20; then SIGTERM goes out three times, 10 ms apart, and SIGKILL
// follows in each later round until the child is reaped.
Ending WaitForProcessEnding(std::int32_t pid, std::uint32_t milliseconds) {
  // waitpid reads -1 as any child and would reap one that belongs to other code in the process.
  if (pid == -1) return {};
  const std::uint64_t start = Common::GetTimeMs();
  int signalsSent = 0;
  int status = 0;
  for (;;) {
    const pid_t result = waitpid(pid, &status, milliseconds != 0 ? WNOHANG : 0);
    if (result == -1 && errno == EINTR) continue;
    if (result == -1) return {};
    if (result != 0) break;
    const std::uint64_t elapsed = Common::GetTimeMs() - start;
    if (elapsed < milliseconds) {
      Common::Sleep(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(milliseconds - elapsed, 50)));
      continue;
    }
    if (signalsSent < 3) {
      ++signalsSent;
      // Each signal follows a waitpid that found the child not yet reaped, so the id still belongs
      // to it.
      kill(pid, SIGTERM);
    } else {
      kill(pid, SIGKILL);
    }
    Common::Sleep(10);
  }
  if (WIFSIGNALED(status)) return {EndKind::Signalled, WTERMSIG(status)};
  if (WIFEXITED(status)) return {EndKind::Exited, WEXITSTATUS(status)};
  return {};
}

}  // namespace Detail

std::int32_t WaitForProcess(std::int32_t pid, std::uint32_t milliseconds) {
  return Detail::WaitForProcessEnding(pid, milliseconds).value;
}

}  // namespace ChildProcess
