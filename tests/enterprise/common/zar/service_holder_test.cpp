// Tests of the store client's host services and of the error for a missing one.
#define COMMON_SOURCE_NAME "tests/zar/service_holder"

#include "enterprise/common/zar/service_holder.h"

#include <gtest/gtest.h>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/zar/service_not_available.h"
#include "host/agent/component_registry.h"

namespace Zar {
namespace {

// The location of the request that needs the service, as a command would pass it.
constexpr std::uint32_t kRequestLine = 4711;
#define REQUEST_LOCATION ERROR_LOCATION_AT("RunLogic", kRequestLine)

class ZarServiceHolderTest : public ::testing::Test {
 protected:
  HostAgent::ComponentRegistry registry_;
  PostOffice* const postOffice_ = &registry_.GetPostOffice();
  ObjectRegistry* const objectRegistry_ = &registry_.GetObjectRegistry();
  const Mek::Construction::UnitFactory* const factory_ = Mek::GetInMemoryUnitFactory();
};

TEST_F(ZarServiceHolderTest, HeldServicesAreAnsweredByCopiesToo) {
  const ServiceHolder holder(postOffice_, objectRegistry_, factory_);
  const ServiceHolder copy = holder;
  for (const ServiceHolder* answering : {&holder, &copy}) {
    EXPECT_EQ(&answering->GetPostOffice(REQUEST_LOCATION), postOffice_);
    EXPECT_EQ(&answering->GetObjectRegistry(REQUEST_LOCATION), objectRegistry_);
    EXPECT_EQ(&answering->GetUnitFactory(REQUEST_LOCATION), factory_);
  }
}

// The error names the service and the request: the caller's function, file and line.
TEST_F(ZarServiceHolderTest, MissingServiceIsReportedAtTheCallersSite) {
  struct Case {
    ServiceHolder holder;
    void (*call)(const ServiceHolder&);
    const char16_t* message;
  };
  const Case cases[] = {
      {ServiceHolder(nullptr, objectRegistry_, factory_),
       [](const ServiceHolder& holder) { holder.GetPostOffice(REQUEST_LOCATION); },
       u"The service 'PostOffice' of the object store is not available."},
      {ServiceHolder(postOffice_, nullptr, factory_),
       [](const ServiceHolder& holder) { holder.GetObjectRegistry(REQUEST_LOCATION); },
       u"The service 'ObjectRegistry' of the object store is not available."},
      {ServiceHolder(postOffice_, objectRegistry_, nullptr),
       [](const ServiceHolder& holder) { holder.GetUnitFactory(REQUEST_LOCATION); },
       u"The service 'UnitFactory' of the object store is not available."},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    const ServiceHolder copy = c.holder;
    try {
      c.call(copy);
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kServiceNotAvailable);
      EXPECT_EQ(error.GetMessage(), Common::String(c.message));
      EXPECT_STREQ(error.GetHead()->function, "RunLogic");
      EXPECT_STREQ(error.GetHead()->file, "tests/zar/service_holder");
      EXPECT_EQ(error.GetHead()->line, kRequestLine);
      EXPECT_EQ(error.GetHead()->lineTag, COMMON_SOURCE_TAG_BASE + kRequestLine);
      EXPECT_EQ(error.GetSubError().GetCode(), 0U);
    }
  }
}

TEST_F(ZarServiceHolderTest, NullUnitFactoryLeavesTheOtherServicesAnswering) {
  const ServiceHolder holder(postOffice_, objectRegistry_, nullptr);
  EXPECT_EQ(&holder.GetPostOffice(REQUEST_LOCATION), postOffice_);
  EXPECT_THROW(holder.GetUnitFactory(REQUEST_LOCATION), ServiceNotAvailable);
}

}  // namespace
}  // namespace Zar
