// Tests of the cast by the type name of a pointer to an interface.
#include "core/common/dynamic_caster.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace Common {
namespace {

class Reader : public virtual DynamicCaster {
 public:
  virtual int Read() const = 0;
};

class Writer : public virtual DynamicCaster {
 public:
  virtual int Write() const = 0;
};

// Two interfaces over one table, as an addon or a host component has them.
class Device final : public Reader, public Writer, public DynamicCasterImpl {
 public:
  Device() {
    RegisterInterface(typeid(Reader*).name(), static_cast<const Reader*>(this));
    RegisterInterface(typeid(Writer*).name(), static_cast<const Writer*>(this));
  }
  int Read() const override { return 1; }
  int Write() const override { return 2; }
};

TEST(DynamicCasterTest, Cast_FindsEachRegisteredInterfaceThroughEveryBase) {
  const Device device;
  const Reader* reader = &device;
  const Writer* writer = &device;
  for (const DynamicCaster* caster :
       {static_cast<const DynamicCaster*>(reader), static_cast<const DynamicCaster*>(writer)}) {
    EXPECT_EQ(caster->Cast(typeid(Reader*).name()), reader);
    EXPECT_EQ(caster->Cast(typeid(Writer*).name()), writer);
    EXPECT_EQ(static_cast<const Writer*>(caster->Cast(typeid(Writer*).name()))->Write(), 2);
  }
  // The interfaces of one object sit at different addresses, so the table must tell them apart.
  EXPECT_NE(static_cast<const void*>(reader), static_cast<const void*>(writer));
}

TEST(DynamicCasterTest, Cast_AnswersNullForANullAnUnknownOrANonPointerName) {
  const Device device;
  const DynamicCaster& caster = static_cast<const Reader&>(device);
  EXPECT_EQ(caster.Cast(nullptr), nullptr);
  EXPECT_EQ(caster.Cast(""), nullptr);
  EXPECT_EQ(caster.Cast(typeid(Reader).name()), nullptr);
  EXPECT_EQ(caster.Cast(typeid(Device*).name()), nullptr);
  // The lookup is exact: no prefix, no case folding.
  const std::string name = typeid(Reader*).name();
  EXPECT_EQ(caster.Cast(name.substr(0, name.size() - 1).c_str()), nullptr);
  EXPECT_EQ(caster.Cast((name + "E").c_str()), nullptr);
}

TEST(DynamicCasterTest, RegisterInterface_ReplacesTheEntryOfANameRegisteredAgain) {
  DynamicCasterImpl table;
  const int first = 1;
  const int second = 2;
  table.RegisterInterface("PN3Vex12FactoryAddonE", &first);
  table.RegisterInterface("PN3Vex12FactoryAddonE", &second);
  EXPECT_EQ(table.Cast("PN3Vex12FactoryAddonE"), &second);
}

}  // namespace
}  // namespace Common
