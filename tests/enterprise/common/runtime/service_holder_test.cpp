// Tests of the service holder against the stand-in host's component registry.
#include "enterprise/common/runtime/service_holder.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "enterprise/common/mek/view_unit_factory.h"
#include "ext/include/locking/lock_manager.h"
#include "ext/include/runtime/connectivity_provider.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "host/agent/component_registry.h"

namespace Runtime {
namespace {

using HostAgent::ComponentState;

// The keys are the ABI's names of the interface pointers the host implements; a key that
// drifted from the declared interface would find nothing in a real host.
TEST(ServiceHolderKeysTest, KeysAreTheNamesOfThePointersToTheInterfaces) {
  EXPECT_STREQ(kConnectivityProviderKey, typeid(ConnectivityProvider*).name());
  EXPECT_STREQ(kConnectivityProviderType, typeid(ConnectivityProvider).name());
  EXPECT_STREQ(kPostOfficeKey, typeid(Zar::PostOffice*).name());
  EXPECT_STREQ(kObjectRegistryKey, typeid(Zar::ObjectRegistry*).name());
  EXPECT_STREQ(kLockManagerKey, typeid(Locking::LockManager*).name());
  EXPECT_STREQ(kLockManagerType, typeid(Locking::LockManager).name());
}

class ServiceHolderTest : public ::testing::Test {
 protected:
  Common::Error ErrorOf(void (*call)(const ServiceHolder&)) {
    try {
      call(holder_);
    } catch (const Common::Error& error) {
      return error;
    }
    return Common::Error();
  }

  HostAgent::ComponentRegistry registry_;
  ServiceHolder holder_{&registry_};
};

// The stand-in's interfaces never start their objects, so only the cast's answer is right.
TEST_F(ServiceHolderTest, PresentComponentsGiveTheInterfaceTheCastFinds) {
  EXPECT_EQ(holder_.GetPostOffice(), &registry_.GetPostOffice());
  EXPECT_EQ(holder_.GetObjectRegistry(), &registry_.GetObjectRegistry());
  EXPECT_EQ(
      holder_.GetService<Locking::LockManager>(kLockManagerId, kLockManagerKey, kLockManagerType),
      &registry_.GetLockManager());
  EXPECT_EQ(holder_.GetService<ConnectivityProvider>(
                kConnectivityProviderId, kConnectivityProviderKey, kConnectivityProviderType),
            &registry_.GetConnectivityProvider());
  EXPECT_NE(static_cast<void*>(&registry_.GetLockManager()),
            static_cast<void*>(registry_.GetComponent(kLockManagerId)));
  EXPECT_EQ(holder_.GetUnitFactory(), Mek::GetViewUnitFactory());
}

TEST_F(ServiceHolderTest, LockManagerMissingOrOfAnotherTypeIsNamedByNumber) {
  const auto get = [](const ServiceHolder& holder) {
    holder.GetService<Locking::LockManager>(kLockManagerId, kLockManagerKey, kLockManagerType);
  };
  registry_.SetState(kLockManagerId, ComponentState::kMissing);
  const Common::Error missing = ErrorOf(get);
  EXPECT_EQ(missing.GetCode(), 0xAC0002U);
  EXPECT_EQ(missing.GetMessage(), u"The component 527 is not available.");

  registry_.SetState(kLockManagerId, ComponentState::kOtherType);
  const Common::Error otherType = ErrorOf(get);
  EXPECT_EQ(otherType.GetCode(), 0x17E0019U);
  EXPECT_EQ(otherType.GetMessage(),
            u"The component 527 is not of the type 'N7Locking11LockManagerE'.");
}

TEST_F(ServiceHolderTest, MissingObjectRegistryThroughGetServiceIsNamed) {
  registry_.SetState(kObjectRegistryId, ComponentState::kMissing);
  const Common::Error error = ErrorOf([](const ServiceHolder& holder) {
    holder.GetService<Zar::ObjectRegistry>(kObjectRegistryId, kObjectRegistryKey, "T");
  });
  EXPECT_EQ(error.GetCode(), 0xAC0002U);
  EXPECT_EQ(error.GetMessage(), u"The component 'Zar::ObjectRegistry' is not available.");
}

// The store's own two lookups give one error for both failures, and keep nothing: each
// call asks the host again.
TEST_F(ServiceHolderTest, StoreComponentsFailAlikeAndAreAskedForAgain) {
  struct Case {
    std::uint32_t id;
    void (*call)(const ServiceHolder&);
    std::uint32_t code;
    const char* function;
    const char16_t* message;
  };
  const Case cases[] = {
      {kPostOfficeId, [](const ServiceHolder& holder) { holder.GetPostOffice(); }, 0x17E000B,
       "GetPostOffice", u"The post office of the object store is not available."},
      {kObjectRegistryId, [](const ServiceHolder& holder) { holder.GetObjectRegistry(); },
       0x17E000E, "GetObjectRegistry",
       u"The object registry of the object store is not available."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    for (const ComponentState state : {ComponentState::kMissing, ComponentState::kOtherType}) {
      registry_.SetState(c.id, state);
      const Common::Error error = ErrorOf(c.call);
      EXPECT_EQ(error.GetCode(), c.code);
      EXPECT_EQ(error.GetMessage(), Common::String(c.message));
      EXPECT_STREQ(error.GetHead()->function, c.function);
      EXPECT_STREQ(error.GetHead()->file, "enterprise/common/runtime/service_holder");
    }
    const std::size_t asked = registry_.GetQueryCount(c.id);
    registry_.SetState(c.id, ComponentState::kPresent);
    EXPECT_EQ(ErrorOf(c.call).GetCode(), 0U);
    EXPECT_EQ(registry_.GetQueryCount(c.id), asked + 1);
  }
}

TEST_F(ServiceHolderTest, HasComponentFollowsTheHost) {
  EXPECT_TRUE(holder_.HasComponent(kLockManagerId));
  registry_.SetState(kLockManagerId, ComponentState::kOtherType);
  EXPECT_TRUE(holder_.HasComponent(kLockManagerId));
  registry_.SetState(kLockManagerId, ComponentState::kMissing);
  EXPECT_FALSE(holder_.HasComponent(kLockManagerId));
  EXPECT_FALSE(holder_.HasComponent(144));
}

}  // namespace
}  // namespace Runtime
