// The POSIX control of a child process: argument list, handle plan, start and waits.
#define COMMON_SOURCE_NAME "enterprise/common/child_process/process_creator_posix"

#include "enterprise/common/child_process/process_creator_posix.h"

#include <signal.h>

#include "core/common/cmdline_tokenizer.h"
#include "core/common/error_info.h"
#include "core/common/localized_text.h"
#include "core/common/safe_close.h"
#include "core/file/unix/native_name.h"
#include "enterprise/common/child_process/child_process_error.h"

namespace ChildProcess {
namespace {

using CommandLineErrorInfo = Common::ErrorInfo<Common::WideTextField<"cmdline">>;

// Inherit needs no call because a ForkContext starts with every handle inherited. The path is used
// for File alone.
void RedirectStdHandle(ForkContext& context, StdHandle handle, StreamMode mode,
                       const Common::String& path) {
  switch (mode) {
    case StreamMode::Inherit:
      return;
    case StreamMode::Null:
      context.SetNull(handle);
      return;
    case StreamMode::File:
      context.SetFile(handle, path);
      return;
    case StreamMode::Pipe:
      context.SetPipe(handle);
      return;
  }
  // Reached only by a number cast to StreamMode that none of the cases covers.
  throw Common::Error(kBadStreamMode, ERROR_LOCATION_AT("RedirectStdHandle", __LINE__));
}

}  // namespace

NativeString::NativeString(const Common::String& text)
    : wide_(text), native_(ToNativeFileName(text.c_str())) {}

// Standard input is closed first: a child that reads to end of file would otherwise never finish
// and the wait would hang. The pumps go last, since they must keep draining while the child runs;
// a full pipe would block it.
ProcessCreatorPosix::~ProcessCreatorPosix() {
  if (input_ != -1) Common::SafeClose(input_);
  WaitForProcess(pid_, 0);
  communication_.reset();
}

std::int32_t ProcessCreatorPosix::Wait(std::uint32_t milliseconds) {
  ending_ = Detail::WaitForProcessEnding(pid_, milliseconds);
  // Once the child is reaped the system may give its id to another process, so it is forgotten
  // here and a later Kill does nothing.
  pid_ = -1;
  // Joins the pumps after the child has ended, so the sinks hold the remaining output before the
  // result is returned.
  communication_.reset();
  return ending_.value;
}

void ProcessCreatorPosix::Kill() {
  if (pid_ != -1) kill(pid_, SIGKILL);
}

std::unique_ptr<o_file> ProcessCreatorPosix::GetInput() {
  if (input_ == -1) return nullptr;
  // The descriptor moves to the returned object, so the destructor no longer closes it. The child
  // sees end of file only once the caller destroys that object.
  return std::make_unique<InputCommunicationLogic>(std::exchange(input_, -1));
}

// Arguments, sinks and modes are checked before the fork, so bad parameters throw without a child
// having been started.
void ProcessCreatorPosix::Start(const Parameters& parameters) {
  std::vector<NativeString> arguments = Detail::ParseCommandLine(parameters);
  std::map<NativeString, NativeString> environment;
  for (const auto& [name, value] : parameters.Environment) {
    environment[NativeString(name)] = NativeString(value);
  }

  // PrepareCommunication: a piped output needs its sink.
  const bool outPiped = parameters.StdOut.Mode == StreamMode::Pipe;
  // With merging, StdErr's mode and sink are not looked at, so a missing sink there is no error.
  const bool errPiped = !parameters.StdErrToStdOut && parameters.StdErr.Mode == StreamMode::Pipe;
  if ((outPiped && parameters.StdOut.Sink == nullptr) ||
      (errPiped && parameters.StdErr.Sink == nullptr)) {
    throw Common::Error(kPipeWithoutSink,
                        Common::GetLocalizedText(Common::MessageKey::ChildProcessPipeWithoutSink),
                        ERROR_LOCATION_AT("PrepareCommunication", __LINE__));
  }
  if (outPiped || errPiped) communication_ = std::make_unique<CommunicationLogic>();

  ForkContext context(std::move(arguments), NativeString(parameters.WorkingDirectory), environment);
  RedirectStdHandle(context, kStdIn, parameters.StdIn.Mode, parameters.StdIn.Path);
  RedirectStdHandle(context, kStdOut, parameters.StdOut.Mode, parameters.StdOut.Path);
  if (parameters.StdErrToStdOut) {
    context.SetMerge();
  } else {
    RedirectStdHandle(context, kStdErr, parameters.StdErr.Mode, parameters.StdErr.Path);
  }

  // From here on the control owns the child: if a later step throws, its destructor waits for it.
  pid_ = context.ForkProcess();
  // Ends not taken out are closed by the context when Start returns.
  if (parameters.StdIn.Mode == StreamMode::Pipe) input_ = context.TakeParentEnd(kStdIn);
  if (communication_ != nullptr) {
    if (outPiped)
      communication_->SetStdOutPump(context.TakeParentEnd(kStdOut), parameters.StdOut.Sink);
    if (errPiped)
      communication_->SetStdErrPump(context.TakeParentEnd(kStdErr), parameters.StdErr.Sink);
    // The pumps start after the fork; what the child writes before that waits in the pipe.
    communication_->Start();
  }
}

namespace Detail {

// With UseShell and the command line "ls | wc" the result is "/bin/bash", "-c", "ls | wc". With
// UseShell and Arguments {"echo $0", "x"} the command line is ignored, and bash takes "x" as $0.
std::vector<NativeString> ParseCommandLine(const Parameters& parameters) {
  std::vector<NativeString> arguments;
  if (parameters.UseShell) {
    arguments.emplace_back(u"/bin/bash");
    arguments.emplace_back(u"-c");
    if (parameters.Arguments.empty()) arguments.emplace_back(parameters.CommandLine);
  }
  if (parameters.UseShell || !parameters.Arguments.empty()) {
    for (const Common::String& argument : parameters.Arguments) arguments.emplace_back(argument);
  } else {
    try {
      const auto tokens =
          Common::TokenizeCommandLine(parameters.CommandLine.c_str(), Common::kShellCommandLine);
      // A null token list, like one without tokens, adds nothing and ends in the error for an
      // empty list below.
      for (; tokens != nullptr && tokens->IsValid(); tokens->Next()) {
        arguments.emplace_back(tokens->GetToken());
      }
    } catch (const Common::Error& tokenizerError) {
      Common::Error error = CommandLineErrorInfo::Make(
          kBadCommandLine, Common::GetLocalizedText(Common::MessageKey::ChildProcessBadCommandLine),
          parameters.CommandLine.c_str(), ERROR_LOCATION_AT("ParseCommandLine", __LINE__));
      // The tokenizer's error is kept as a sub-error, so the cause stays visible beside the whole
      // command line.
      error.AddSubError(tokenizerError);
      throw error;
    }
  }
  // ForkContext takes the first argument as the program, so an empty list must not get past here.
  if (arguments.empty()) {
    throw CommandLineErrorInfo::Make(
        kBadCommandLine, Common::GetLocalizedText(Common::MessageKey::ChildProcessBadCommandLine),
        parameters.CommandLine.c_str(), ERROR_LOCATION_AT("ParseCommandLine", __LINE__));
  }
  return arguments;
}

}  // namespace Detail

std::shared_ptr<Control> CreateProcess(const Parameters& parameters) {
  auto control = std::make_shared<ProcessCreatorPosix>();
  // If this throws, the shared pointer destroys the control, which cleans up whatever Start had
  // reached.
  control->Start(parameters);
  return control;
}

}  // namespace ChildProcess
