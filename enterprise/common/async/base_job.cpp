// The base of the framework's jobs.
#define COMMON_SOURCE_NAME "enterprise/common/async/base_job"
#define COMMON_SOURCE_TAG_BASE 0xd9612b4aaebb8e17ULL

#include "enterprise/common/async/base_job.h"

#include <atomic>

#include "core/common/localized_text.h"

namespace Async {
namespace {

constexpr std::uint32_t kDescribeLine = 40;

constinit std::atomic<std::uint64_t> g_lastJobId{0};

}  // namespace

BaseJob::BaseJob() noexcept : id_(g_lastJobId.fetch_add(1, std::memory_order_relaxed) + 1) {}

Description BaseJob::Describe() {
  const char16_t* text = Common::GetLocalizedText(Common::MessageKey::AsyncBaseJobDescription);
  return Description(text ? Common::String(text) : Common::String(),
                     ERROR_LOCATION_AT("Describe", kDescribeLine));
}

}  // namespace Async
