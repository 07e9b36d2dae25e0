// A step handler that calls a member function of the job it is embedded in.
#pragma once

#include "core/common/error.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/step_handler.h"

namespace Async::Detail {

// Reports a handler without an object, which is not meant to run.
void ReportUnboundMethodStep(const Common::Error& previous);

// Exactly one of the three members is to be set when the handler runs: the member taking
// the previous result (which makes the handler take failed results too), the plain one,
// or the one returning nothing (whose step result is success). With none or more than one
// set, Step calls nothing and returns Async::ResultNotSet.
template <typename T>
class ObjectMethodHandler : public StepHandler {
 public:
  using ResultMember = Common::Error (T::*)(const Common::Error& previous);
  using PlainMember = Common::Error (T::*)();
  using VoidMember = void (T::*)();

  explicit ObjectMethodHandler(T* object = nullptr) noexcept : object_(object) {}

  void SetObject(T* object) noexcept { object_ = object; }
  // Binds the member of the next step and unbinds the others.
  void Bind(ResultMember member) noexcept { Set(member, nullptr, nullptr); }
  void Bind(PlainMember member) noexcept { Set(nullptr, member, nullptr); }
  void Bind(VoidMember member) noexcept { Set(nullptr, nullptr, member); }
  // Each sets its member alone and leaves the others as they are.
  void SetResultMember(ResultMember member) noexcept { resultMember_ = member; }
  void SetPlainMember(PlainMember member) noexcept { plainMember_ = member; }
  void SetVoidMember(VoidMember member) noexcept { voidMember_ = member; }

  Common::Error Step(const Common::Error& previous) override {
    if (object_ == nullptr) {
      ReportUnboundMethodStep(previous);
      return previous;
    }
    const int bound =
        (resultMember_ != nullptr) + (plainMember_ != nullptr) + (voidMember_ != nullptr);
    if (bound != 1) return ResultNotSet::Get();
    if (resultMember_ != nullptr) return (object_->*resultMember_)(previous);
    if (plainMember_ != nullptr) return (object_->*plainMember_)();
    (object_->*voidMember_)();
    return Common::Success;
  }
  bool TakesResult() override { return resultMember_ != nullptr; }

 private:
  void Set(ResultMember result, PlainMember plain, VoidMember nothing) noexcept {
    resultMember_ = result;
    plainMember_ = plain;
    voidMember_ = nothing;
  }

  ResultMember resultMember_ = nullptr;
  PlainMember plainMember_ = nullptr;
  VoidMember voidMember_ = nullptr;
  T* object_;
};

}  // namespace Async::Detail
