// Tests of the cast table behind casts by type-name string.
#include "core/common/dynamic_caster.h"

#include <gtest/gtest.h>

namespace Common {
namespace {

constexpr char kFactoryAddonKey[] = "PN3Vex12FactoryAddonE";

class FirstFace : public virtual DynamicCaster {
 public:
  virtual int First() const = 0;
};

class SecondFace : public virtual DynamicCaster {
 public:
  virtual int Second() const = 0;
};

// Three interfaces around one cast table, the registered one at a non-zero offset.
class Composite final : public FirstFace, public SecondFace, public DynamicCasterImpl {
 public:
  Composite() { RegisterInterface(kFactoryAddonKey, static_cast<const SecondFace*>(this)); }
  int First() const override { return 1; }
  int Second() const override { return 2; }
};

TEST(DynamicCasterTest, EveryBaseOfOneObjectReachesTheSameTable) {
  const Composite object;
  const void* expected = static_cast<const SecondFace*>(&object);
  ASSERT_NE(expected, static_cast<const void*>(&object));
  const DynamicCaster* paths[] = {
      static_cast<const FirstFace*>(&object), static_cast<const SecondFace*>(&object),
      static_cast<const DynamicCasterImpl*>(&object), static_cast<const DynamicCaster*>(&object)};
  for (const DynamicCaster* path : paths) EXPECT_EQ(path->Cast(kFactoryAddonKey), expected);
}

// The key is the pointer's name: the class's own name, a near miss and no name find nothing.
TEST(DynamicCasterTest, OnlyTheExactNameIsFound) {
  const Composite object;
  for (const char* name : {static_cast<const char*>(nullptr), "N3Vex12FactoryAddonE",
                           "PN3Vex12FactoryAddonE ", "pn3vex12factoryaddone", ""}) {
    SCOPED_TRACE(name ? name : "(null)");
    EXPECT_EQ(object.Cast(name), nullptr);
  }
}

TEST(DynamicCasterTest, SecondRegistrationOfANameKeepsTheSecondPointer) {
  Composite object;
  const int first = 0;
  const int second = 0;
  object.RegisterInterface("PN6Sample4PartE", &first);
  object.RegisterInterface("PN6Sample4PartE", &second);
  EXPECT_EQ(object.Cast("PN6Sample4PartE"), &second);
  EXPECT_EQ(object.Cast(kFactoryAddonKey), static_cast<const SecondFace*>(&object));
}

}  // namespace
}  // namespace Common
