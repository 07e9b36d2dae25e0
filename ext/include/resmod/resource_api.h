// Interface of the host's resource library: resource modules and language-change events.
#pragma once

#include "ext/include/host/api.h"

namespace ResourceApi {

using LanguageEventCallback = void (*)();

// Calls `callback` once during the subscription, with the current language already set,
// and again after every change of the user-interface language.
HOST_API void SubscribeLanguageEvents(LanguageEventCallback callback);

// No further calls of `callback` once this returns.
HOST_API void UnsubscribeLanguageEvents(LanguageEventCallback callback);

}  // namespace ResourceApi
