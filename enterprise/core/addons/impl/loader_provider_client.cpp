// The holder of the host's loader provider, and the provider whose loader loads nothing.
#define COMMON_SOURCE_NAME "enterprise/core/addons/impl/loader_provider_client"

#include "enterprise/core/addons/impl/loader_provider_client.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/common/assert.h"
#include "core/common/unix/lightweight_mutex.h"

namespace Core {
namespace {

constexpr std::uint32_t kNullAddonLoaderUsed = 0xC10001;

class NullAddonLoader final : public AddonsLoader {
 public:
  Common::Error LoadModule(const Common::String&, AddonRegistrar&) override {
    return Common::Error(kNullAddonLoaderUsed, "Null AddonLoader is being used.", ERROR_LOCATION);
  }
  void UnloadModule(const Common::String&) override {}
};

class NullAddonLoaderProvider final : public AddonLoaderProvider {
 public:
  constexpr NullAddonLoaderProvider() = default;
  std::shared_ptr<AddonsLoader> GetLoader() override { return std::make_shared<NullAddonLoader>(); }
};

// Both are constant-initialized: addons may be initialized while other sources are still
// being initialized.
constinit NullAddonLoaderProvider g_nullProvider;
constinit Common::LightweightMutex g_lock;
constinit AddonLoaderProvider* g_provider = nullptr;

}  // namespace

void AddonLoaderProviderClient::SetInstance(AddonLoaderProvider* provider) {
  std::lock_guard lock(g_lock);
  if (g_provider != nullptr && g_provider != provider) {
    Common::AssertFailed(
        "!\"AddonLoaderProviderClient: global instance is being set more than once.\"",
        COMMON_SOURCE_NAME, __LINE__);
  }
  g_provider = provider;
}

namespace Detail {

AddonLoaderProvider& GetNullAddonLoaderProvider() { return g_nullProvider; }

}  // namespace Detail
}  // namespace Core
