// Tests of the component names and of the errors that name a component.
#include "enterprise/common/runtime/component_registry.h"

#include <gtest/gtest.h>

#include "core/common/string.h"

namespace Runtime {
namespace {

TEST(ComponentNamesTest, OnlyTheListedIdsHaveNames) {
  struct Case {
    std::uint32_t id;
    const char* name;
  };
  const Case cases[] = {{272, "Zar::PostOffice"},
                        {273, "Zar::ObjectRegistry"},
                        {304, "Vex::MesssageProcessor"},
                        {344, "Core::Sessions::SessionManager"},
                        {185, ""},
                        {527, ""},
                        {0, ""},
                        {271, ""},
                        {4294967295U, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetComponentName(c.id), c.name);
  }
  EXPECT_EQ(GetComponentNames().size(), 10U);
}

// A named component is named; any other is given by its id, unsigned even at the top of
// the range.
TEST(ComponentErrorsTest, MessagesNameTheComponentOrItsNumber) {
  struct Case {
    Common::Error error;
    std::uint32_t code;
    const char* function;
    const char16_t* message;
  };
  const Case cases[] = {
      {MakeNotFoundError(527), 0xAC0002, "MakeNotFoundError",
       u"The component 527 is not available."},
      {MakeNotFoundError(273), 0xAC0002, "MakeNotFoundError",
       u"The component 'Zar::ObjectRegistry' is not available."},
      {MakeNotFoundError(4294967295U), 0xAC0002, "MakeNotFoundError",
       u"The component 4294967295 is not available."},
      {MakeBadCastError(527, "N7Locking11LockManagerE"), 0x17E0019, "MakeBadCastError",
       u"The component 527 is not of the type 'N7Locking11LockManagerE'."},
      {MakeBadCastError(272, "N3Zar10PostOfficeE"), 0x17E0019, "MakeBadCastError",
       u"The component 'Zar::PostOffice' is not of the type 'N3Zar10PostOfficeE'."},
      {MakeBadCastError(4294967295U, "T"), 0x17E0019, "MakeBadCastError",
       u"The component 4294967295 is not of the type 'T'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(c.error.GetCode(), c.code);
    EXPECT_EQ(c.error.GetMessage(), Common::String(c.message));
    EXPECT_STREQ(c.error.GetHead()->function, c.function);
    EXPECT_STREQ(c.error.GetHead()->file, "enterprise/common/runtime/component_registry");
    EXPECT_EQ(c.error.GetSubError().GetCode(), 0U);
  }
}

}  // namespace
}  // namespace Runtime
