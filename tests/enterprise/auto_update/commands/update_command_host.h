// A stand-in host that creates and runs the update commands through their factory addons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/auto_update/commands/factory_addons.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/unit_printer.h"
#include "host/agent/activity_context.h"
#include "host/agent/component_registry.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace UpdateTest {

using VexTest::ChainOf;

inline std::string Print(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

struct UpdateCommandHost {
  HostAgent::ComponentRegistry registry;

  HostAgent::ObjectStore& Store() { return registry.GetObjectStore(); }

  // The factory's default argument as an editable handle.
  Mek::MutableUnit DefaultArgument(Vex::FactoryAddon& addon) {
    Vex::CommandFactory* factory = nullptr;
    EXPECT_TRUE(addon.GetFactory(&registry, factory).IsSuccess());
    return Mek::MutableUnit(*factory->CreateDefaultArgument());
  }

  // Creates the command from `argument` and runs it in a fresh activity.
  Common::Error Run(Vex::FactoryAddon& addon, const Mek::View::Unit& argument) {
    Vex::CommandFactory* factory = nullptr;
    const Common::Error got = addon.GetFactory(&registry, factory);
    if (!got.IsSuccess()) return got;
    std::unique_ptr<Vex::Command> command;
    const Common::Error created = factory->CreateCommand(argument, command);
    if (!created.IsSuccess()) return created;
    HostAgent::ActivityContext context(&registry);
    return command->Execute(context);
  }
};

}  // namespace UpdateTest
