// An action whose work is a plain function run on the calling thread inside Perform.
#define COMMON_SOURCE_NAME "enterprise/common/async/synchronous_action"
#define COMMON_SOURCE_TAG_BASE 0x30ad4f7563758c33ULL

#include "enterprise/common/async/synchronous_action.h"

#include "core/common/localized_text.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/operation_description.h"

namespace Async {
namespace {}  // namespace

std::shared_ptr<Job> SynchronousAction::Perform(ActionHandler& handler) {
  TextDescription description(
      kSynchronousActionFailed,
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionError),
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionStdException),
      Common::GetLocalizedText(Common::MessageKey::AsyncSynchronousActionUnknownException),
      ERROR_LOCATION_AT("Perform", 32));
  SafeCallAndComplete(
      [this]() -> Common::Error {
        const Common::Error result = Run();
        return IsFailure(result) ? ApplyErrorContext(result) : result;
      },
      description, handler);
  return nullptr;
}

}  // namespace Async
