// A handle on a value that one step of a procedure produces and a later step reads.
#pragma once

#include <memory>
#include <utility>

namespace Async {

// Every copy shares one slot; converting the future to T reads the slot's value at that
// moment, so a step bound to a future sees what an earlier step wrote.
template <typename T>
class Future {
 public:
  Future() : slot_(std::make_shared<T>()) {}
  explicit Future(std::shared_ptr<T> slot) : slot_(std::move(slot)) {}
  virtual ~Future() = default;

  const std::shared_ptr<T>& Holder() const { return slot_; }
  operator T() const { return *slot_; }  // NOLINT: read by conversion on purpose

 private:
  std::shared_ptr<T> slot_;
};

}  // namespace Async
