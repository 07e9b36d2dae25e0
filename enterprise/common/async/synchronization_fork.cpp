// A synchronization callback that hands pending work to the host's service.
#include "enterprise/common/async/synchronization_fork.h"

#include <utility>

#include "core/common/trace.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/operation_description.h"
#include "enterprise/common/async/service.h"

namespace Async {
namespace {

constexpr std::int32_t kForkFailureTraceLevel = 1;
constexpr std::uint32_t kMetronomePeriod = 60;

// A work that stays here runs at once; nobody hears of its failure but the trace.
void RunHere(Work& work) {
  Common::Error result;
  try {
    result = work.Run();
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    result = Common::Error(kUnknownExceptionThrown, ERROR_LOCATION);
  }
  if (IsFailure(result)) Common::TraceError(kForkFailureTraceLevel, result);
}

}  // namespace

void SynchronizationFork::ForkJob::Completed(const Common::Error& result) {
  // The control is back in STATE_BEGIN, so dropping the last reference here is allowed.
  const std::shared_ptr<ForkJob> self = std::move(self_);
  if (IsFailure(result)) Common::TraceError(kForkFailureTraceLevel, result);
}

bool SynchronizationFork::Synchronize(void*) {
  if (!ShouldFork()) return false;
  std::unique_ptr<Work> work = TakeWork();
  if (!work) return false;
  if (!Fork(work)) RunHere(*work);
  return false;
}

bool SynchronizationFork::OnTick() {
  requests.fetch_add(1);
  if (level.load() > 0) return true;
  return Synchronize(nullptr);
}

bool SynchronizationFork::Fork(std::unique_ptr<Work>& work) {
  Service* service = GetService();
  if (service == nullptr) return false;
  auto job = std::make_shared<ForkJob>(std::move(work));
  job->self_ = job;
  auto perform = [service, &job](ActionHandler& handler) {
    return service->Perform(*job->work_, handler);
  };
  ActionRefAdaptor<decltype(perform)> action(perform);
  job->control_.Perform(action, *job, nullptr);
  return true;
}

void SynchronizationFork::StartMetronome() {
  Service* service = GetService();
  if (service == nullptr) return;
  if (Metronome* metronome = service->GetMetronomeSource()->GetMetronome(kMetronomePeriod)) {
    Start(*metronome);
  }
}

}  // namespace Async
