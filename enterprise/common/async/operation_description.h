// How an exception thrown by called code reads as a result: operation descriptions.
//
// Wherever the framework calls code that is not its own (an action's Perform, a handler's
// Completed, a step, a synchronous action's function), it catches what that code throws
// and turns it into a Common::Error result through the OperationDescription of that
// operation: DescribeException for a thrown Common::Error, DescribeStdException for a
// std::exception and DescribeUnknownException for anything else. No exception leaves a
// safe-call point except the unwinding of a cancelled thread. TextDescription is a
// description configured with a code, texts and a location; SafeOperationDescription
// wraps any description so that describing itself cannot throw.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"

namespace Async {

class OperationDescription : Common::NonCopyable {
 public:
  virtual ~OperationDescription() = default;
  virtual Common::Error DescribeException(const Common::Error& error) = 0;
  virtual Common::Error DescribeStdException(const std::exception& exception) = 0;
  virtual Common::Error DescribeUnknownException() = 0;
};

// Every describing error gets the code and the location. The std-exception text is a
// format whose "{0}" takes the exception's what(). Texts are borrowed; a null text falls
// back to its narrow fallback, and without either the error has no text.
class TextDescription : public OperationDescription {
 public:
  TextDescription(std::uint32_t code, const char16_t* exceptionText,
                  const char16_t* stdExceptionText, const char16_t* otherExceptionText,
                  Common::LineTag tag, const char* file, const char* function,
                  std::uint32_t line) noexcept;

  Common::Error DescribeException(const Common::Error& error) override;
  Common::Error DescribeStdException(const std::exception& exception) override;
  Common::Error DescribeUnknownException() override;

 private:
  Common::Error MakeError(const char16_t* text) const noexcept;

  Common::LineTag tag_;
  const char* file_;
  const char* function_;
  std::uint32_t line_;
  std::uint32_t code_;
  const char16_t* exceptionText_;
  const char16_t* stdExceptionText_;
  const char16_t* otherExceptionText_;
  const char* exceptionFallback_ = nullptr;
  const char* stdExceptionFallback_ = nullptr;
  const char* otherExceptionFallback_ = nullptr;
};

// Describing throws nothing but the unwinding of a cancelled thread: when the wrapped
// DescribeException fails, the error that was to be described is the result; when another operation
// fails, the out-of-memory error.
class SafeOperationDescription : public OperationDescription {
 public:
  explicit SafeOperationDescription(OperationDescription& wrapped) noexcept : wrapped_(wrapped) {}

  Common::Error DescribeException(const Common::Error& error) override;
  Common::Error DescribeStdException(const std::exception& exception) override;
  Common::Error DescribeUnknownException() override;

 private:
  OperationDescription& wrapped_;
};

// Inside a catch handler only: the result that describes the exception being handled. The
// unwinding of a cancelled thread is rethrown.
Common::Error DescribeCaughtError(OperationDescription& description);

// The function's result, or the description of whatever it threw (an empty function gives
// the description of std::bad_function_call).
Common::Error SafeCall(const std::function<Common::Error()>& function,
                       OperationDescription& description);

// SafeCall, then the handler's Completed with the result.
void SafeCallAndComplete(const std::function<Common::Error()>& function,
                         OperationDescription& description, ActionHandler& handler);

namespace Detail {

// Inside a catch handler only: rethrows the unwinding of a cancelled thread, which must
// never be swallowed, and returns for any other exception.
void RethrowIfForcedUnwind();

}  // namespace Detail
}  // namespace Async

// The catch clause of a safe-call point: everything becomes `outcome`, except the
// unwinding of a cancelled thread, which goes on.
#define ASYNC_CATCH_ALL_INTO(outcome, description)       \
  catch (...) {                                          \
    outcome = ::Async::DescribeCaughtError(description); \
  }
