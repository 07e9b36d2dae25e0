// Tests of the plain-type addon in a process where no plain type is registered.
#include <gtest/gtest.h>

#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/vex/command/plain_types_addon.h"
#include "enterprise/core/addons/impl/addon_controller.h"
#include "host/agent/registrar.h"
#include "host/agent/type_registrar.h"

namespace {

TEST(PlainTypesUnregisteredTest, WithNoTypeRegisteredTheRegistrarIsNotCalled) {
  ASSERT_TRUE(Mek::GetConstructionFunctions().empty());
  Vex::PlainTypesAddon addon;
  HostAgent::TypeRegistrar registrar;
  EXPECT_TRUE(addon.DeclareTypes(registrar).IsSuccess());
  EXPECT_TRUE(registrar.GetDeclared().empty());
}

TEST(PlainTypesUnregisteredTest, TheCommandLayerRegistersItsTriggerAtStartUp) {
  HostAgent::Registrar registrar;
  Core::Detail::RunLoadingTriggers(registrar);
  ASSERT_EQ(registrar.GetOffered().size(), 1u);
  EXPECT_EQ(registrar.GetOffered()[0].name, "Vex::PlainTypesAddon");
}

}  // namespace
