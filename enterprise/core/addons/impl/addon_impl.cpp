// The operations that every addon of the plug-in shares.
#include "enterprise/core/addons/impl/addon_impl.h"

#include "core/common/trace.h"
#include "enterprise/core/addons/impl/loader_provider_client.h"

namespace Core {

const void* AddonImpl::Cast(const char* name) const { return DynamicCasterImpl::Cast(name); }

void AddonImpl::Initialize(const AddonContext& context) {
  AddonLoaderProviderClient::SetInstance(context.provider);
  // The only place where the threshold changes after load.
  Common::SetTraceThreshold(context.traceLevel);
}

}  // namespace Core
