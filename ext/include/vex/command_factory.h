// Interface of a command factory: what the host creates commands of one type with.
//
// The host gets a Vex::CommandFactory from a factory addon (ext/include/vex/factory_addon.h),
// asks it for the type's id, queue, kind and category, and creates one command per run from
// an argument unit. The factory stays the addon's; every command it makes is the host's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Vex {

class Command;
class PublicCommand;

class CommandFactory : Common::NonCopyable {
 public:
  virtual ~CommandFactory() = default;
  // Makes the command for `argument` into `command`; on failure `command` is left as it was.
  virtual Common::Error CreateCommand(const Mek::View::Unit& argument,
                                      std::unique_ptr<Command>& command) = 0;
  virtual Common::Guid GetTypeId() = 0;
  virtual std::string GetQueueName() = 0;
  virtual std::int32_t GetKind() = 0;
  virtual bool IsBusiness() = 0;
  virtual std::shared_ptr<Mek::View::Unit> CreateDefaultArgument() = 0;
  virtual std::unique_ptr<Command> CreateCommandObject(const Mek::View::Unit& argument) = 0;
  virtual std::unique_ptr<PublicCommand> CreateLogic() = 0;
};

}  // namespace Vex
