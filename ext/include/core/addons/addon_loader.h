// The host's loader of further modules and its provider, which reaches an addon through
// Core::AddonContext.
#pragma once

#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Core {

class AddonRegistrar;

// Its destructor comes last in its table.
class AddonsLoader {
 public:
  // Loads the module at `path` and hands its addons to `registrar`.
  virtual Common::Error LoadModule(const Common::String& path, AddonRegistrar& registrar) = 0;
  // Unloads a module that LoadModule loaded; nothing when it is not loaded.
  virtual void UnloadModule(const Common::String& path) = 0;
  virtual ~AddonsLoader() = default;
};

class AddonLoaderProvider : Common::NonCopyable {
 public:
  virtual ~AddonLoaderProvider() = default;
  virtual std::shared_ptr<AddonsLoader> GetLoader() = 0;
};

}  // namespace Core
