// Tests of the child-process start and waits with real children (shell utilities only).
#include "enterprise/common/child_process/process_creator_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/common/string_utils.h"
#include "core/include/file/file_error.h"
#include "enterprise/common/child_process/child_process_error.h"
#include "tests/core/file/unix/scratch.h"
#include "tests/enterprise/common/child_process/recording_sink.h"

namespace ChildProcess {
namespace {

using Testing::RecordingSink;

std::string Narrow(const char16_t* text) {
  return text != nullptr ? Common::Utf16ToUtf8String(text) : std::string("<none>");
}

std::string FunctionOf(const Common::Error& error) {
  return error.GetHead() != nullptr ? error.GetHead()->function : "";
}

// True when this process has no child left to reap.
bool NoChildLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ParseCommandLineTest, BuildsTheArgumentList) {
  struct Case {
    const char* label;
    std::vector<Common::String> arguments;
    Common::String commandLine;
    bool useShell;
    std::vector<std::string> expected;
  } const cases[] = {
      {"shell over arguments", {u"a", u"b"}, u"ignored", true, {"/bin/bash", "-c", "a", "b"}},
      {"shell over the command line", {}, u"echo 'x y'", true, {"/bin/bash", "-c", "echo 'x y'"}},
      {"shell over nothing", {}, u"", true, {"/bin/bash", "-c", ""}},
      {"arguments as given", {u"p", u"x y"}, u"ignored", false, {"p", "x y"}},
      {"command line split", {}, u"p 'x y' z", false, {"p", "x y", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Parameters parameters;
    parameters.Arguments = c.arguments;
    parameters.CommandLine = c.commandLine;
    parameters.UseShell = c.useShell;
    std::vector<std::string> got;
    for (const NativeString& argument : Detail::ParseCommandLine(parameters)) {
      got.push_back(argument.Native());
    }
    EXPECT_EQ(got, c.expected);
  }
}

struct StartFailure {
  std::uint32_t code;
  std::string function;
  std::string cmdline;
  std::string libcCall;
  std::string file;
  std::int64_t errnoValue;
  std::uint32_t subCode;
  friend bool operator==(const StartFailure&, const StartFailure&) = default;
};

std::ostream& operator<<(std::ostream& out, const StartFailure& f) {
  return out << std::hex << f.code << std::dec << " " << f.function << " cmdline=" << f.cmdline
             << " call=" << (f.libcCall.empty() ? "-" : f.libcCall) << " file=" << f.file
             << " errno=" << f.errnoValue << " sub=" << std::hex << f.subCode;
}

StartFailure FailureOf(const Common::Error& error) {
  const Common::Error sub = error.GetSubError();
  const char* call = error.GetTextField("libcCall");
  return {error.GetCode(),
          FunctionOf(error),
          Narrow(error.GetWideTextField("cmdline")),
          call != nullptr ? call : "",
          Narrow(error.GetWideTextField("file")),
          sub.GetCode() == Common::kPosixErrorCode ? sub.GetNumberField("code") : 0,
          sub.GetCode()};
}

TEST(CreateProcessTest, StartFailuresArriveAsErrorsWithNothingLeftRunning) {
  const FileTest::ScratchDir scratch;
  const std::string missingDir = scratch / "missing";
  Parameters empty;
  Parameters missingProgram;
  missingProgram.Arguments = {u"no-such-program-anywhere", u"x"};
  Parameters missingDirectory;
  missingDirectory.Arguments = {u"/bin/true"};
  missingDirectory.WorkingDirectory = Common::StringFromUtf8(missingDir.c_str());
  const std::string script = scratch.WriteFile("script", "#!/no/such/interpreter\nexit 0\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Parameters missingInterpreter;
  missingInterpreter.Arguments = {Common::StringFromUtf8(script.c_str())};
  Parameters pipeWithoutSink;
  pipeWithoutSink.Arguments = {u"/bin/true"};
  pipeWithoutSink.StdOut.Mode = StreamMode::Pipe;
  Parameters badMode;
  badMode.Arguments = {u"/bin/true"};
  badMode.StdErr.Mode = static_cast<StreamMode>(4);
  Parameters missingInput;
  missingInput.Arguments = {u"/bin/true"};
  missingInput.StdIn.Mode = StreamMode::File;
  missingInput.StdIn.Path = Common::StringFromUtf8((scratch / "absent").c_str());

  struct Case {
    const char* label;
    const Parameters& parameters;
    StartFailure expected;
  } const cases[] = {
      {"nothing to start", empty, {kBadCommandLine, "ParseCommandLine", "", "", "<none>", 0, 0}},
      {"missing program",
       missingProgram,
       {kStartFailed, "GetResultFromPipe", "[no-such-program-anywhere,x]", "execvp", "<none>",
        ENOENT, Common::kPosixErrorCode}},
      {"missing interpreter",
       missingInterpreter,
       {kStartFailed, "GetResultFromPipe", "[" + script + "]", "execvp", "<none>", ENOENT,
        Common::kPosixErrorCode}},
      {"missing directory",
       missingDirectory,
       {kStartFailed, "GetResultFromPipe", "[/bin/true]", "chdir", missingDir, ENOENT,
        Common::kPosixErrorCode}},
      {"missing input file",
       missingInput,
       {kStartFailed, "GetResultFromPipe", "[/bin/true]", "open", scratch / "absent", ENOENT,
        Common::kPosixErrorCode}},
      {"pipe without sink",
       pipeWithoutSink,
       {kPipeWithoutSink, "PrepareCommunication", "<none>", "", "<none>", 0, 0}},
      {"mode 4", badMode, {kBadStreamMode, "RedirectStdHandle", "<none>", "", "<none>", 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      CreateProcess(c.parameters);
      ADD_FAILURE() << "started";
    } catch (const Common::Error& error) {
      EXPECT_EQ(FailureOf(error), c.expected);
    }
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(CreateProcessTest, StartsFinishWhileOtherThreadsAllocateAndChangeTheEnvironment) {
  // The changing thread only swaps one variable between texts that glibc made here already
  // and keeps: reading the environment beside it stays safe, and the thread still holds the
  // environment's lock again and again.
  for (const char* value : {"1", "2", "0"}) setenv("WENDREL_TEST_CHURN", value, 1);
  std::atomic<bool> stop{false};
  std::thread allocating([&stop] {
    while (!stop) {
      std::vector<std::unique_ptr<char[]>> blocks;
      for (std::size_t size = 16; size < 65536; size *= 2) {
        blocks.push_back(std::make_unique<char[]>(size));
      }
    }
  });
  std::thread changing([&stop] {
    for (int i = 0; !stop; ++i) setenv("WENDREL_TEST_CHURN", i % 2 == 0 ? "1" : "2", 1);
  });
  Parameters parameters;
  parameters.Arguments = {u"/bin/sh", u"-c", u"test \"$WENDREL_TEST_GIVEN\" = given"};
  parameters.Environment[u"WENDREL_TEST_GIVEN"] = u"given";
  int finished = 0;
  for (int i = 0; i < 200; ++i) {
    try {
      if (CreateProcess(parameters)->Wait() == 0) ++finished;
    } catch (const Common::Error& error) {
      ADD_FAILURE() << "start " << i << ": " << FailureOf(error);
      break;
    }
  }
  stop = true;
  allocating.join();
  changing.join();
  unsetenv("WENDREL_TEST_CHURN");
  EXPECT_EQ(finished, 200);
  EXPECT_TRUE(NoChildLeft());
}

std::atomic<int> g_interruptions{0};

// The number of the system call that the thread `tid` of this process waits in; empty
// while it runs.
std::string BlockingCall(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string number;
  in >> number;
  return number == "running" ? "" : number;
}
constexpr char kRead[] = "0";
constexpr char kWait4[] = "61";

TEST(CreateProcessTest, ASignalDuringTheStartDoesNotChangeItsResult) {
  const FileTest::ScratchDir scratch;
  // The child's open of its input waits for a writer, so the start waits on the status pipe
  // for as long as the test wants.
  const std::string fifo = scratch / "input";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction interrupting {};
  interrupting.sa_handler = [](int) { ++g_interruptions; };
  sigemptyset(&interrupting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupting, &previous), 0);  // no SA_RESTART

  struct Case {
    const char* label;
    std::string directory;
    bool starts;
  } const cases[] = {
      {"started", scratch.Path(), true},
      {"failed", scratch / "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Parameters parameters;
    parameters.Arguments = {u"/bin/cat"};
    parameters.StdIn = {StreamMode::File, Common::StringFromUtf8(fifo.c_str())};
    parameters.WorkingDirectory = Common::StringFromUtf8(c.directory.c_str());
    const pid_t starter = gettid();
    const pthread_t starterThread = pthread_self();
    // Interrupts the wait on the status pipe three times, then lets the child go on; a start
    // that gave up on the first interruption waits for the child instead.
    std::thread interrupter([&] {
      for (int i = 0; i < 3; ++i) {
        std::string call;
        while ((call = BlockingCall(starter)) != kRead && call != kWait4) {
        }
        if (call == kWait4) break;
        const int before = g_interruptions;
        pthread_kill(starterThread, SIGUSR1);
        while (g_interruptions == before) {
        }
      }
      close(open(fifo.c_str(), O_WRONLY));
    });
    try {
      EXPECT_EQ(CreateProcess(parameters)->Wait(), 0);
      EXPECT_TRUE(c.starts);
    } catch (const Common::Error& error) {
      EXPECT_FALSE(c.starts);
      EXPECT_EQ(FailureOf(error),
                (StartFailure{kStartFailed, "GetResultFromPipe", "[/bin/cat]", "chdir", c.directory,
                              ENOENT, Common::kPosixErrorCode}));
    }
    interrupter.join();
    EXPECT_TRUE(NoChildLeft());
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST(CreateProcessTest, MergedErrorNeedsNoSinkOfItsOwn) {
  auto sink = std::make_shared<RecordingSink>();
  Parameters parameters;
  parameters.Arguments = {u"/bin/sh", u"-c", u"echo out; echo err >&2"};
  parameters.StdOut = {StreamMode::Pipe, u"", sink};
  parameters.StdErr.Mode = StreamMode::Pipe;
  parameters.StdErrToStdOut = true;
  EXPECT_EQ(CreateProcess(parameters)->Wait(), 0);
  EXPECT_EQ(sink->data, "out\nerr\n");
}

// Runs `body` in a forked copy of this test process, where it may close or open descriptors
// freely; its text (empty when all went well) comes back through a pipe.
std::string InForkedTestProcess(const std::function<std::string()>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    std::string text;
    try {
      text = body();
    } catch (const Common::Error& error) {
      text = "error " + std::to_string(error.GetCode());
    }
    const ssize_t ignored = write(report[1], text.data(), text.size());
    static_cast<void>(ignored);
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = read(report[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (test process failed)";
  return text;
}

TEST(CreateProcessTest, StartsAreSoundWhileTheHostHasItsStandardHandlesClosed) {
  const FileTest::ScratchDir scratch;
  const std::string merged = scratch / "merged";
  const std::string result = InForkedTestProcess([&]() -> std::string {
    close(0);
    close(1);
    close(2);
    std::string failures;
    // A missing program whose output goes nowhere still fails its start.
    Parameters missing;
    missing.Arguments = {u"/no/such/program"};
    missing.StdOut.Mode = StreamMode::Null;
    try {
      const int code = CreateProcess(missing)->Wait();
      failures += "missing program started, wait gave " + std::to_string(code) + "; ";
    } catch (const Common::Error& error) {
      if (error.GetCode() != kStartFailed) failures += "missing program: other error; ";
    }
    // The standard error merged into a file reaches it.
    Parameters mergedIntoFile;
    mergedIntoFile.Arguments = {u"/bin/sh", u"-c", u"echo out; echo err >&2"};
    mergedIntoFile.StdOut = {StreamMode::File, Common::StringFromUtf8(merged.c_str()), {}};
    mergedIntoFile.StdErrToStdOut = true;
    if (CreateProcess(mergedIntoFile)->Wait() != 0) failures += "merged start failed; ";
    if (ReadFile(merged) != "out\nerr\n") failures += "merged file: " + ReadFile(merged) + "; ";
    // Piped output and null handles take exactly their planned places.
    auto sink = std::make_shared<RecordingSink>();
    Parameters piped;
    piped.Arguments = {u"/bin/sh", u"-c", u"echo piped; read x || echo no-input >&2"};
    piped.StdIn.Mode = StreamMode::Null;
    piped.StdOut = {StreamMode::Pipe, u"", sink};
    piped.StdErrToStdOut = true;
    if (CreateProcess(piped)->Wait() != 0) failures += "piped start failed; ";
    if (sink->data != "piped\nno-input\n") failures += "piped output: " + sink->data + "; ";
    return failures;
  });
  EXPECT_EQ(result, "");
}

TEST(CreateProcessTest, TheProgramSeesOnlyItsStandardHandlesOfWhatTheParentHasOpen) {
  const std::string result = InForkedTestProcess([]() -> std::string {
    // Inheritable descriptors 3 to 7 and 900, as a careless host might hold them.
    const int null = open("/dev/null", O_RDWR);
    for (const int descriptor : {3, 4, 5, 6, 7, 900}) {
      if (descriptor != null && dup2(null, descriptor) == -1) return "dup2 failed";
    }
    auto sink = std::make_shared<RecordingSink>();
    Parameters parameters;
    parameters.Arguments = {u"/bin/ls", u"-1", u"/proc/self/fd"};
    parameters.Environment[u"LC_ALL"] = u"C";
    parameters.StdIn.Mode = StreamMode::Null;
    parameters.StdOut = {StreamMode::Pipe, u"", sink};
    parameters.StdErr.Mode = StreamMode::Null;
    if (CreateProcess(parameters)->Wait() != 0) return "ls failed";
    // 3 is the listing's own directory, opened at the lowest free place.
    return sink->data == "0\n1\n2\n3\n" ? "" : "seen: " + sink->data;
  });
  EXPECT_EQ(result, "");
}

TEST(CreateProcessTest, ABareNameRunsNoFileOfTheWorkingDirectory) {
  const FileTest::ScratchDir scratch;
  const std::string probe = scratch.WriteFile("wendrel-bare-name-probe", "#!/bin/sh\ntouch ran\n");
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  struct Case {
    const char* label;
    const char16_t* path;  // null: the parent's PATH
  } const cases[] = {
      {"parent's PATH", nullptr},
      {"empty PATH entry", u":/bin"},
      {"relative PATH entry", u".:/bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Parameters parameters;
    parameters.Arguments = {u"wendrel-bare-name-probe"};
    parameters.WorkingDirectory = Common::StringFromUtf8(scratch.Path().c_str());
    if (c.path != nullptr) parameters.Environment[u"PATH"] = c.path;
    try {
      CreateProcess(parameters)->Wait();
      ADD_FAILURE() << "started";
    } catch (const Common::Error& error) {
      EXPECT_EQ(FailureOf(error),
                (StartFailure{kStartFailed, "GetResultFromPipe", "[wendrel-bare-name-probe]",
                              "execvp", "<none>", ENOENT, Common::kPosixErrorCode}));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "ran"));
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(ChildStatusRecordTest, HoldsErrnoInTheLowAndTheStepInTheHighHalf) {
  const ChildStatusRecord record = ChildStatusRecord::Make(17, ENOENT);
  unsigned char bytes[8];
  std::memcpy(bytes, &record, sizeof bytes);
  const unsigned char expected[8] = {ENOENT, 0, 0, 0, 17, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  EXPECT_EQ(record.Step(), 17u);
  EXPECT_EQ(record.Errno(), ENOENT);
}

TEST(ControlTest, WaitsTellExitCodesFromSignalsAndHappenOnce) {
  struct Case {
    const char* label;
    const char16_t* script;
    bool kill;
    std::int32_t result;
    EndKind kind;
  } const cases[] = {
      {"exit 9", u"exit 9", false, 9, EndKind::Exited},
      {"killed", u"exec sleep 1000", true, 9, EndKind::Signalled},
      {"exit 0", u"exit 0", false, 0, EndKind::Exited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Parameters parameters;
    parameters.Arguments = {u"/bin/sh", u"-c", c.script};
    const std::shared_ptr<Control> child = CreateProcess(parameters);
    EXPECT_GT(child->GetPid(), 0);
    if (c.kill) child->Kill();
    EXPECT_EQ(child->Wait(), c.result);
    EXPECT_EQ(child->GetEnding().kind, c.kind);
    EXPECT_EQ(child->GetPid(), -1);
    EXPECT_EQ(child->Wait(), -1);
    child->Kill();
  }
  EXPECT_TRUE(NoChildLeft());
}

// Signals the first byte it receives, so that a test knows the child got that far.
class ReadySink final : public o_file {
 public:
  using o_file::Write;
  bool Write(const void*, std::uint64_t size, std::uint64_t& count) override {
    count = size;
    const std::lock_guard<std::mutex> lock(mutex_);
    ready_ = true;
    changed_.notify_all();
    return true;
  }
  void AwaitReady() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
};

TEST(ControlTest, TimedWaitEndsAChildThatIgnoresSigterm) {
  auto ready = std::make_shared<ReadySink>();
  Parameters parameters;
  parameters.Arguments = {u"/bin/sh", u"-c", u"trap '' TERM; echo ready; while :; do :; done"};
  parameters.StdOut = {StreamMode::Pipe, u"", ready};
  const std::shared_ptr<Control> child = CreateProcess(parameters);
  ready->AwaitReady();
  EXPECT_EQ(child->Wait(1), SIGKILL);
  EXPECT_EQ(child->GetEnding().kind, EndKind::Signalled);
}

TEST(ControlTest, ReleasingTheControlClosesInputAndWaitsForTheChild) {
  const FileTest::ScratchDir scratch;
  Parameters parameters;
  parameters.Arguments = {u"/bin/sh", u"-c", u"cat > got; echo done > ended"};
  parameters.WorkingDirectory = Common::StringFromUtf8(scratch.Path().c_str());
  parameters.StdIn.Mode = StreamMode::Pipe;
  std::shared_ptr<Control> child = CreateProcess(parameters);
  std::unique_ptr<o_file> input = child->GetInput();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(child->GetInput(), nullptr);
  EXPECT_TRUE(input->Write("typed", 5));
  input.reset();
  child.reset();
  EXPECT_EQ(ReadFile(scratch / "got"), "typed");
  EXPECT_EQ(ReadFile(scratch / "ended"), "done\n");
  EXPECT_TRUE(NoChildLeft());
}

TEST(ControlTest, PipedOutputReachesTheSinkBeforeTheWaitReturns) {
  auto out = std::make_shared<RecordingSink>();
  auto err = std::make_shared<RecordingSink>();
  Parameters parameters;
  parameters.Arguments = {u"/bin/sh", u"-c", u"head -c 10000 /dev/zero; echo e >&2"};
  parameters.StdOut = {StreamMode::Pipe, u"", out};
  parameters.StdErr = {StreamMode::Pipe, u"", err};
  EXPECT_EQ(CreateProcess(parameters)->Wait(), 0);
  EXPECT_EQ(out->data, std::string(10000, '\0'));
  for (const std::uint64_t size : out->writes) EXPECT_LE(size, 4096u);
  EXPECT_EQ(out->flushes, 1);
  EXPECT_EQ(err->data, "e\n");
}

TEST(ControlTest, InputToAChildThatNeverReadsFailsWithoutEndingTheProcess) {
  Parameters parameters;
  parameters.Arguments = {u"/bin/true"};
  parameters.StdIn.Mode = StreamMode::Pipe;
  const std::shared_ptr<Control> child = CreateProcess(parameters);
  std::unique_ptr<o_file> input = child->GetInput();
  EXPECT_EQ(child->Wait(), 0);
  std::uint64_t count = 0;
  EXPECT_FALSE(input->Write("data", 4, count));
  EXPECT_EQ(input->GetLastError().GetCode(), ToCode(FileErrorCode::PipeClosed));
}

TEST(ControlTest, FilesAndNullAndTheEnvironmentReachTheChild) {
  const FileTest::ScratchDir scratch;
  Parameters parameters;
  parameters.Arguments = {u"sh", u"-c", u"echo \"$WENDREL_TEST_VALUE\"; cat; echo err >&2"};
  parameters.Environment[u"WENDREL_TEST_VALUE"] = u"set";
  parameters.StdIn.Mode = StreamMode::Null;
  parameters.StdOut = {StreamMode::File, Common::StringFromUtf8((scratch / "out").c_str()), {}};
  parameters.StdErr = {StreamMode::File, Common::StringFromUtf8((scratch / "err").c_str()), {}};
  EXPECT_EQ(CreateProcess(parameters)->Wait(0), 0);
  EXPECT_EQ(ReadFile(scratch / "out"), "set\n");
  EXPECT_EQ(ReadFile(scratch / "err"), "err\n");
}

}  // namespace
}  // namespace ChildProcess
