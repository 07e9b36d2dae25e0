// The host's object registry (component 273): stores and updates objects.
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Zar {

// Each operation returns its job at once and completes the handler exactly once, with the
// empty error on success.
class ObjectRegistry {
 public:
  virtual ~ObjectRegistry() = default;
  // Stores the object as a new record.
  virtual std::shared_ptr<Async::Job> Register(const Mek::View::Unit& object,
                                               Async::ActionHandler& handler) = 0;
  // Removes the stored object with that key.
  virtual std::shared_ptr<Async::Job> Unregister(const Mek::View::Unit& key,
                                                 Async::ActionHandler& handler) = 0;
  // Applies the packed difference `patch` to the stored object with that key.
  virtual std::shared_ptr<Async::Job> Update(const Mek::View::Unit& key,
                                             const Mek::View::Unit& patch,
                                             Async::ActionHandler& handler) = 0;
};

}  // namespace Zar
