// The host's asynchronous service as the framework reaches it.
#pragma once

#include "ext/include/jobpump/async_service.h"

namespace Async {

// The host's service, or null when there is none. Asked anew on every use, so that a host
// that starts its service late is found.
Service* GetService();

}  // namespace Async
