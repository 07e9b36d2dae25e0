// The three host services of a store client.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Zar {

class PostOffice;
class ObjectRegistry;

// Borrowed services, any of them possibly null; copied by value. Each getter takes the
// location of the caller's request (ERROR_LOCATION), so that a missing service is reported
// where it was needed.
class ServiceHolder {
 public:
  ServiceHolder(PostOffice* postOffice, ObjectRegistry* objectRegistry,
                const Mek::Construction::UnitFactory* unitFactory)
      : postOffice_(postOffice), objectRegistry_(objectRegistry), unitFactory_(unitFactory) {}

  // Each throws Zar::ServiceNotAvailable when its service is null.
  PostOffice& GetPostOffice(Common::LineTag tag, const char* file, const char* function,
                            std::uint32_t line) const;
  ObjectRegistry& GetObjectRegistry(Common::LineTag tag, const char* file, const char* function,
                                    std::uint32_t line) const;
  const Mek::Construction::UnitFactory& GetUnitFactory(Common::LineTag tag, const char* file,
                                                       const char* function,
                                                       std::uint32_t line) const;

 private:
  PostOffice* postOffice_;
  ObjectRegistry* objectRegistry_;
  const Mek::Construction::UnitFactory* unitFactory_;
};

}  // namespace Zar
