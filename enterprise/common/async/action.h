// The vocabulary of the job framework: actions, the handlers of their results, and jobs.
//
// An Action is started with Perform and reports exactly one result to the ActionHandler it
// was given, through Completed; that call may come inside Perform or later on any thread.
// Perform returns the running Job, which can be described and cancelled, or an empty
// pointer when nothing is left to cancel. Job::Cancel asks the job to stop; the handler is
// still completed once, with Async::Cancelled in the result's chain when the cancel
// stopped the job. Results are Common::Error values; the empty error is success.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/async/description.h"

namespace Async {

class Job : public DescriptiveEntity {
 public:
  virtual std::uint64_t GetId() = 0;
  // May run concurrently with the job's own completion.
  virtual void Cancel() = 0;
};

class ActionHandler : Common::NonCopyable {
 public:
  virtual ~ActionHandler() = default;
  virtual void Completed(const Common::Error& result) = 0;
};

class Action : Common::NonCopyable {
 public:
  virtual ~Action() = default;
  virtual std::shared_ptr<Job> Perform(ActionHandler& handler) = 0;
};

}  // namespace Async
