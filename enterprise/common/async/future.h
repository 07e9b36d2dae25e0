// A handle on a value that one step of a procedure produces and a later step reads.
#pragma once

#include <memory>
#include <utility>

namespace Async {

// Reads a future's value by conversion, through the slot the future names.
template <typename T>
class FutureConversionPolicy {
 public:
  virtual const std::shared_ptr<T>& Holder() const = 0;

  // The slot's value at this moment; a step bound to a future sees what an earlier step
  // wrote.
  operator T() const { return *Holder(); }  // NOLINT: read by conversion on purpose

 protected:
  ~FutureConversionPolicy() = default;
};

// Every copy shares one slot, which whatever step is given it writes.
template <typename T>
class Future : public FutureConversionPolicy<T> {
 public:
  Future() : slot_(std::make_shared<T>()) {}
  explicit Future(std::shared_ptr<T> slot) : slot_(std::move(slot)) {}
  virtual ~Future() = default;

  const std::shared_ptr<T>& Holder() const override { return slot_; }

 private:
  std::shared_ptr<T> slot_;
};

}  // namespace Async
