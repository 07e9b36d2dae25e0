// The parent's ends of a child's pipes: standard input as a file, and the pumps that drain
// standard output and standard error into the caller's sinks.
#pragma once

// A pump runs on a thread of its own until end of file, a read failure or a failure of its
// sink; every failure ends in a level-4 trace of kCommunicationFailed. Destroying the
// CommunicationLogic joins both pumps.

#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/unix/thread.h"
#include "core/include/file/file.h"

namespace ChildProcess {

// Writes into the child's standard input. A failure is sticky: later writes report 0
// bytes until the caller takes the error. A child that closed its input gives PipeClosed
// (0x40027), and the SIGPIPE of that write never reaches the process.
class InputCommunicationLogic final : public o_file {
 public:
  // Takes ownership of `descriptor`.
  explicit InputCommunicationLogic(int descriptor) noexcept : descriptor_(descriptor) {}
  ~InputCommunicationLogic() override;
  InputCommunicationLogic(const InputCommunicationLogic&) = delete;
  InputCommunicationLogic& operator=(const InputCommunicationLogic&) = delete;

  using o_file::Write;
  // One write call; a short write is not repeated, `count` says what the pipe took.
  bool Write(const void* data, std::uint64_t size, std::uint64_t& count) override;

 private:
  int descriptor_;
};

// One pump: the read end of an output pipe and the sink it feeds.
class OutputCommunicationLogic : Common::NonCopyable {
 public:
  OutputCommunicationLogic(int descriptor, std::shared_ptr<o_file> sink) noexcept
      : descriptor_(descriptor), sink_(std::move(sink)) {}
  virtual ~OutputCommunicationLogic();

  int GetDescriptor() const noexcept { return descriptor_; }
  o_file& GetSink() const noexcept { return *sink_; }

 private:
  int descriptor_;
  std::shared_ptr<o_file> sink_;
};

// Forwards what the pump reads, in blocks of at most 4096 bytes, then flushes the sink once.
// Never fails: failures are traced.
void Communicate(OutputCommunicationLogic& pump);

class CommunicationLogic : Common::NonCopyable {
 public:
  CommunicationLogic() = default;
  // Waits for standard output's pump, then standard error's.
  virtual ~CommunicationLogic();

  // Replace a pump held already; take ownership of `descriptor`.
  void SetStdOutPump(int descriptor, std::shared_ptr<o_file> sink);
  void SetStdErrPump(int descriptor, std::shared_ptr<o_file> sink);
  // A thread for each pump, standard output first.
  void Start();

 private:
  std::unique_ptr<OutputCommunicationLogic> stdOut_;
  std::unique_ptr<OutputCommunicationLogic> stdErr_;
  std::unique_ptr<Common::Thread> stdOutThread_;
  std::unique_ptr<Common::Thread> stdErrThread_;
};

}  // namespace ChildProcess
