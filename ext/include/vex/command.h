// Interface of a command as the host sees it: executed in an activity context, and described.
//
// The host gets each command from a command factory (ext/include/vex/command_factory.h), runs
// it with Execute in an activity context of its own and asks GetInfo for its description.
#pragma once

#include <memory>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/vex/activity_context.h"

namespace Vex {

struct CommandInfo {
  Common::Guid typeId{};
  Common::String description;
  Common::String name;
  // Never null when made by Vex::CommandBase: it carries the "Specific" category.
  std::shared_ptr<const Mek::View::Unit> specific;
};

class Command : Common::NonCopyable {
 public:
  virtual ~Command() = default;
  // The run's result, empty on success.
  virtual Common::Error Execute(ActivityContext& context) = 0;
  virtual CommandInfo GetInfo() = 0;
};

}  // namespace Vex
