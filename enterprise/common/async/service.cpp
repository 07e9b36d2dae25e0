// The host's asynchronous service as the framework reaches it.
#include "enterprise/common/async/service.h"

namespace Async {

Service* GetService() {
  Service* service = nullptr;
  GetAsyncService(&service);
  return service;
}

}  // namespace Async
