// How an exception thrown by called code reads as a result.
#include "enterprise/common/async/operation_description.h"

#include <cxxabi.h>

#include "core/common/string_utils.h"

namespace Async {
namespace {

// `text`, or the widened `fallback` kept alive in `storage`.
const char16_t* TextOrFallback(const char16_t* text, const char* fallback,
                               std::unique_ptr<char16_t[]>& storage) {
  // A null text with a null fallback stays null, so callers must cope with a null answer. A
  // widened fallback belongs to `storage`, which has to outlive each use of the returned pointer.
  if (text != nullptr || fallback == nullptr) return text;
  storage = Common::WidenAsciiCopy(fallback);
  return storage.get();
}

}  // namespace

TextDescription::TextDescription(std::uint32_t code, const char16_t* exceptionText,
                                 const char16_t* stdExceptionText,
                                 const char16_t* otherExceptionText, Common::LineTag tag,
                                 const char* file, const char* function,
                                 std::uint32_t line) noexcept
    : tag_(tag),
      file_(file),
      function_(function),
      line_(line),
      code_(code),
      exceptionText_(exceptionText),
      stdExceptionText_(stdExceptionText),
      otherExceptionText_(otherExceptionText) {}

Common::Error TextDescription::MakeError(const char16_t* text) const noexcept {
  return Common::Error(code_, text, tag_, file_, function_, line_);
}

Common::Error TextDescription::DescribeException(const Common::Error& error) {
  std::unique_ptr<char16_t[]> storage;
  Common::Error described = MakeError(TextOrFallback(exceptionText_, exceptionFallback_, storage));
  // The caught error goes beneath the new one, so its cause is still there to read after the
  // description has replaced it at the top.
  described.AddSubError(error);
  return described;
}

Common::Error TextDescription::DescribeStdException(const std::exception& exception) {
  std::unique_ptr<char16_t[]> storage;
  const char16_t* format = TextOrFallback(stdExceptionText_, stdExceptionFallback_, storage);
  const char* what = exception.what();
  // Both arguments can be null here: the format when neither a text nor a fallback is set, and
  // `what` if an exception class returns null. Each becomes an empty string before the
  // substitution.
  const Common::String text = Common::SubstituteArgs(format ? format : u"", what ? what : "");
  return MakeError(text.c_str());
}

Common::Error TextDescription::DescribeUnknownException() {
  std::unique_ptr<char16_t[]> storage;
  return MakeError(TextOrFallback(otherExceptionText_, otherExceptionFallback_, storage));
}

// Describing can itself throw. The error passed in is then answered undescribed; the two siblings
// below receive no Common::Error to fall back on and answer the out-of-memory node instead.
Common::Error SafeOperationDescription::DescribeException(const Common::Error& error) {
  try {
    return wrapped_.DescribeException(error);
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    return error;
  }
}

Common::Error SafeOperationDescription::DescribeStdException(const std::exception& exception) {
  try {
    return wrapped_.DescribeStdException(exception);
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    return Common::Error(Common::GetOutOfMemoryErrorNode());
  }
}

Common::Error SafeOperationDescription::DescribeUnknownException() {
  try {
    return wrapped_.DescribeUnknownException();
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    return Common::Error(Common::GetOutOfMemoryErrorNode());
  }
}

// Call this only from inside a catch block: the bare `throw` raises the current exception again to
// sort it by type, and with none in flight it ends in std::terminate. A thrown std::runtime_error
// reaches DescribeStdException, a thrown int DescribeUnknownException.
Common::Error DescribeCaughtError(OperationDescription& description) {
  SafeOperationDescription safe(description);
  try {
    throw;
  } catch (const Common::Error& error) {
    return safe.DescribeException(error);
  } catch (const std::exception& exception) {
    return safe.DescribeStdException(exception);
  } catch (...) {
    Detail::RethrowIfForcedUnwind();
    return safe.DescribeUnknownException();
  }
}

Common::Error SafeCall(const std::function<Common::Error()>& function,
                       OperationDescription& description) {
  Common::Error result;
  try {
    result = function();
  }
  ASYNC_CATCH_ALL_INTO(result, description)
  return result;
}

void SafeCallAndComplete(const std::function<Common::Error()>& function,
                         OperationDescription& description, ActionHandler& handler) {
  // SafeCall has returned before Completed runs, so an exception from the handler is not described
  // here and does not complete the handler a second time.
  handler.Completed(SafeCall(function, description));
}

namespace Detail {

// The unwinding carries no exception object, so binding the handler's reference looks
// like a null reference to the undefined-behaviour sanitizer; here alone it is bound.
__attribute__((no_sanitize("null"))) void RethrowIfForcedUnwind() {
  // Needs a current exception, like DescribeCaughtError. Thread cancellation unwinds the stack
  // through catch (...) blocks, and the runtime aborts the process if one of them swallows it,
  // hence the second `throw`. Any other exception ends in the empty clause, and the caller carries
  // on in its own handler with that exception still current.
  try {
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
}

}  // namespace Detail
}  // namespace Async
