// Asynchronous procedures written down as lists of statements and run as one action.
#define COMMON_SOURCE_NAME "enterprise/common/async/journal"

#include "enterprise/common/async/journal.h"

#include <utility>

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/branching_action.h"
#include "enterprise/common/async/consolidated_data.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/immediate_result_action.h"

namespace Async {
namespace Detail {

// Performs the action that the future's slot holds at the time of the Perform.
template <typename Value>
class FutureActionAdaptor final : public Action {
 public:
  explicit FutureActionAdaptor(Future<Value> future) : future_(std::move(future)) {}

  std::shared_ptr<Job> Perform(ActionHandler& handler) override {
    const Value& action = *future_.Holder();
    if (!action) return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
    return action->Perform(handler);
  }

 private:
  const Future<Value> future_;
};

}  // namespace Detail

namespace {

// The first handler of a run: the run is no longer under way once it has reported.
class RunEnd final : public ActionHandler {
 public:
  void Start(std::shared_ptr<std::atomic<int>> running, ActionHandler& next) {
    running_ = std::move(running);
    next_ = &next;
    running_->fetch_add(1);
  }
  void Completed(const Common::Error& result) override {
    running_->fetch_sub(1);
    next_->Completed(result);
  }

 private:
  std::shared_ptr<std::atomic<int>> running_;
  ActionHandler* next_ = nullptr;
};

// What a run keeps alive: the segments, the waiters and its first handler.
using RunData = Detail::ConsolidatedData<std::shared_ptr<ActionSequence>,
                                         std::shared_ptr<WaitCompletionHandler>,
                                         std::shared_ptr<WaitCompletionHandler>, RunEnd>;

}  // namespace

Journal::Journal() : running_(std::make_shared<std::atomic<int>>(0)) { StartSegment(); }

Journal::~Journal() = default;

std::shared_ptr<ActionSequence> Journal::StartSegment() {
  auto segment = std::make_shared<ActionSequence>();
  if (!root_) {
    root_ = segment;
  } else {
    // The root's handle takes the new segment along, built without retries: memory that
    // runs out here fails the statement that asked for the segment.
    using Record = Detail::LifeCycleCompletion<ActionSequence, std::shared_ptr<ActionSequence>>;
    root_ = Record::Bind(std::make_shared<Record>(segment), root_);
  }
  return std::exchange(current_, std::move(segment));
}

void Journal::Execute(const std::shared_ptr<Action>& action) {
  const std::shared_ptr<ActionSequence> current = current_;
  current->Add(action);
}

void Journal::Execute(const Future<std::unique_ptr<Action>>& action) {
  Execute(std::make_shared<Detail::FutureActionAdaptor<std::unique_ptr<Action>>>(action));
}

void Journal::ExecuteIf(Condition condition, const std::shared_ptr<Action>& action) {
  ExecuteIf(std::move(condition), action, ImmediateResultAction::Create(Common::Success));
}

void Journal::ExecuteIf(Condition condition, const std::shared_ptr<Action>& action,
                        const std::shared_ptr<Action>& elseAction) {
  Execute(std::make_shared<BranchingAction>(std::move(condition), action, elseAction));
}

// The old segment ends with a branch to the exit or on into the new one. A cyclic run's
// exit fails with Async::CycleEnd, which the nested segments pass outwards until the
// cyclic root turns it into success.
void Journal::ExitIf(Condition condition) {
  const std::shared_ptr<Action> exit =
      ImmediateResultAction::Create(IsCyclic() ? CycleEnd::Get() : Common::Success);
  const std::shared_ptr<ActionSequence> old = StartSegment();
  old->Add(std::make_shared<BranchingAction>(std::move(condition), exit, current_));
}

std::unique_ptr<Action> Journal::WaitForCompletion() {
  if (!completionWaiter_) completionWaiter_ = std::make_shared<WaitCompletionHandler>();
  return completionWaiter_->CreateCompletionWaitAction();
}

std::unique_ptr<Action> Journal::WaitForResult() {
  if (!resultWaiter_) {
    resultWaiter_ = std::make_shared<WaitCompletionHandler>();
    resultWaiter_->SetPropagateResult(true);
  }
  return resultWaiter_->CreateWaitAction();
}

// The run reports to its end marker, then the result waiter, the completion waiter and
// the caller's handler. The keep-alive record is made before the run starts, so that a
// run that has started always keeps what it runs on.
std::shared_ptr<Job> Journal::Perform(ActionHandler& handler) {
  if ((completionWaiter_ || resultWaiter_) && running_->load() > 0) {
    return CompleteImmediately(handler, MakeInvalidUseError(ERROR_LOCATION));
  }
  auto data = std::make_shared<RunData>(root_, completionWaiter_, resultWaiter_);
  auto record = Detail::PrepareLifeCycle<Job>(data);
  ActionHandler* chain = &handler;
  for (WaitCompletionHandler* waiter : {completionWaiter_.get(), resultWaiter_.get()}) {
    if (waiter == nullptr) continue;
    waiter->SetHandler(chain);
    chain = waiter;
  }
  RunEnd& first = data->fourth;
  first.Start(running_, *chain);
  const std::shared_ptr<ActionSequence>& root = data->first;
  std::shared_ptr<Job> job = IsCyclic() ? root->PerformCyclic(first) : root->Perform(first);
  return Detail::LifeCycleCompletion<Job, std::shared_ptr<RunData>>::Bind(std::move(record),
                                                                          std::move(job));
}

}  // namespace Async
