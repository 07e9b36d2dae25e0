// The POSIX control of a child process and its start from the parameters.
#pragma once

#include <memory>

#include "enterprise/common/child_process/communication_posix.h"
#include "enterprise/common/child_process/control.h"
#include "enterprise/common/child_process/fork_process.h"

namespace ChildProcess {

class ProcessCreatorPosix final : public Control {
 public:
  ProcessCreatorPosix() = default;
  ~ProcessCreatorPosix() override;

  // Prepares everything in the parent, forks and starts the pumps; throws the start's error.
  void Start(const Parameters& parameters);

  std::int32_t GetPid() override { return pid_; }
  std::int32_t Wait() override { return Wait(0); }
  std::int32_t Wait(std::uint32_t milliseconds) override;
  void Kill() override;
  std::unique_ptr<o_file> GetInput() override;
  Ending GetEnding() override { return ending_; }

 private:
  std::int32_t pid_ = -1;
  int input_ = -1;
  std::unique_ptr<CommunicationLogic> communication_;
  Ending ending_;
};

namespace Detail {

// The argument list of the start; throws kBadCommandLine.
std::vector<NativeString> ParseCommandLine(const Parameters& parameters);

}  // namespace Detail
}  // namespace ChildProcess
