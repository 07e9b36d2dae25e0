// The lock-free state machine that runs one action at a time and completes its handler once.
//
// JobControl::Perform starts an action with the control itself as the action's handler;
// whatever order the action's completion, the return from its Perform and Cancel calls
// arrive in, and from whichever threads, the control hands exactly one result per run to
// the handler given to Perform. One state word, changed only by compare-and-swap along an
// allowed transition, decides which thread hands the result over. The state leaves
// STATE_FINISHING before the handler is called and nothing of the control is touched
// afterwards, so the handler may perform again on the control, or destroy it, from inside
// its Completed. A cancel that reached a job whose result is not a cancellation stays
// pending: the next Perform is then cancelled at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/async/operation_description.h"

namespace Async {

class JobControl : public ActionHandler {
 public:
  enum State : std::uint64_t {
    STATE_BEGIN = 0,
    STATE_RUNNING = 1,
    STATE_EARLY_COMPLETION = 2,
    STATE_CANCEL_SCHEDULED_WAIT_ALL = 3,
    STATE_CANCEL_DELIVERED = 4,
    STATE_EARLY_COMPLETION_CANCEL_SCHEDULED = 5,
    STATE_CANCEL_ON_START = 6,
    STATE_CANCEL_ON_START_COMPLETED = 7,
    STATE_CANCELLING = 8,
    STATE_CANCELLING_COMPLETED = 9,
    STATE_FINISHING = 10,
  };
  static constexpr std::uint64_t kStateCount = 11;
  using TransitionTable = std::array<std::uint8_t, 16>;

  // Bit t * 11 + f is set when the move from f to t is allowed.
  static constexpr TransitionTable BuildTransitionTable() {
    constexpr std::uint8_t kMoves[][2] = {
        {0, 1}, {0, 2},  {0, 3},  {0, 10}, {1, 8},  {1, 10}, {2, 5},  {2, 10}, {3, 4},
        {3, 5}, {3, 6},  {3, 10}, {4, 3},  {4, 10}, {5, 3},  {5, 10}, {6, 4},  {6, 7},
        {7, 3}, {7, 10}, {8, 4},  {8, 9},  {9, 3},  {9, 10}, {10, 0}, {10, 3}};
    TransitionTable table{};
    for (const auto& move : kMoves) {
      const unsigned bit = move[1] * kStateCount + move[0];
      table[bit / 8] = static_cast<std::uint8_t>(table[bit / 8] | (1U << (bit % 8)));
    }
    return table;
  }

  // Describe the exceptions of the action's Perform and of the handler's Completed.
  class PerformExceptionDescription : public OperationDescription {
   public:
    Common::Error DescribeException(const Common::Error& error) override;
    Common::Error DescribeStdException(const std::exception& exception) override;
    Common::Error DescribeUnknownException() override;
  };
  class FinishExceptionDescription : public OperationDescription {
   public:
    Common::Error DescribeException(const Common::Error& error) override;
    Common::Error DescribeStdException(const std::exception& exception) override;
    Common::Error DescribeUnknownException() override;
  };

  JobControl() noexcept;
  // Only in STATE_BEGIN or STATE_CANCEL_SCHEDULED_WAIT_ALL; any other state is reported.
  ~JobControl() override;

  // `describer` (may be null) puts its description as context on failed results.
  void Perform(Action& action, ActionHandler& handler, DescriptiveEntity* describer);
  void Completed(const Common::Error& result) override;
  // Any time, any thread.
  void Cancel();

  std::uint64_t GetId() const noexcept { return id_; }
  // For tests and assertions; a snapshot only.
  State GetStateForTesting() const noexcept { return static_cast<State>(state_.load()); }

 private:
  bool Move(std::uint64_t from, std::uint64_t to) noexcept;
  std::uint64_t ReadStateOutsideFinishing() const noexcept;
  bool PreventiveCancel();
  void PerformStarted(const std::shared_ptr<Job>& job);
  void PerformFailed(const Common::Error& error);
  void CancelRunning();
  // Hands the stored result over.
  void SafeFinishRun();
  Common::Error ApplyErrorContext(const Common::Error& result);

  std::atomic<std::uint64_t> state_{STATE_BEGIN};
  const TransitionTable* transitions_;
  const std::uint64_t id_;
  ActionHandler* handler_ = nullptr;
  DescriptiveEntity* describer_ = nullptr;
  Common::Error result_;
  std::shared_ptr<Job> job_;
  // Set by the first Completed of a run and cleared when the next action starts, so that
  // a second Completed neither overwrites the result nor moves the state.
  std::atomic<bool> completedInRun_{true};
};

}  // namespace Async
