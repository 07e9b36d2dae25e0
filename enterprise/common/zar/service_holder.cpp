// The store client's host services, and the error for one that is missing.
#include "enterprise/common/zar/service_holder.h"

#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "enterprise/common/zar/service_not_available.h"

namespace Zar {
namespace {

Common::String Message(const char* service) {
  return Common::SubstituteArgs(
      Common::GetLocalizedText(Common::MessageKey::ZarServiceNotAvailable), service);
}

template <typename Service>
Service& Require(Service* service, const char* name, Common::LineTag tag, const char* file,
                 const char* function, std::uint32_t line) {
  if (service == nullptr) throw ServiceNotAvailable(name, tag, file, function, line);
  return *service;
}

}  // namespace

ServiceNotAvailable::ServiceNotAvailable(const char* service, Common::LineTag tag, const char* file,
                                         const char* function, std::uint32_t line)
    : Common::Error(kServiceNotAvailable, Message(service).c_str(), tag, file, function, line) {}

PostOffice& ServiceHolder::GetPostOffice(Common::LineTag tag, const char* file,
                                         const char* function, std::uint32_t line) const {
  return Require(postOffice_, "PostOffice", tag, file, function, line);
}

ObjectRegistry& ServiceHolder::GetObjectRegistry(Common::LineTag tag, const char* file,
                                                 const char* function, std::uint32_t line) const {
  return Require(objectRegistry_, "ObjectRegistry", tag, file, function, line);
}

const Mek::Construction::UnitFactory& ServiceHolder::GetUnitFactory(Common::LineTag tag,
                                                                    const char* file,
                                                                    const char* function,
                                                                    std::uint32_t line) const {
  return Require(unitFactory_, "UnitFactory", tag, file, function, line);
}

}  // namespace Zar
