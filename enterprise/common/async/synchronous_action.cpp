// An action whose work is a plain function run on the calling thread inside Perform.
#include "enterprise/common/async/synchronous_action.h"

#include "core/common/error_location.h"
#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/operation_description.h"

namespace Async {
namespace {

constexpr Common::LineTag kLineTagBase = 0x30ad4f7563758c33;

}  // namespace

std::shared_ptr<Job> SynchronousAction::Perform(ActionHandler& handler) {
  TextDescription description(
      kSynchronousActionFailed,
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionError),
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionStdException),
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionUnknownException),
      ERROR_LOCATION_FROM_BASE_AT(kLineTagBase, "Perform", 32));
  SafeCallAndComplete(
      [this]() -> Common::Error {
        const Common::Error result = Run();
        return IsFailure(result) ? ApplyErrorContext(result) : result;
      },
      description, handler);
  return nullptr;
}

}  // namespace Async
