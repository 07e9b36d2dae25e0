// The receiver of the objects of an asynchronous report, one job per object.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Zar {

class AsyncReportReader : Common::NonCopyable {
 public:
  virtual ~AsyncReportReader() = default;
  // Handles one object, a private copy, and completes the handler once.
  virtual std::shared_ptr<Async::Job> ReadObject(
      const std::shared_ptr<const Mek::View::Unit>& object, Async::ActionHandler& handler) = 0;
};

}  // namespace Zar
