// Store operations in the form journal steps need: actions made when the step runs.
#define COMMON_SOURCE_NAME "enterprise/common/zar/promise_facade"

#include "enterprise/common/zar/promise_facade.h"

#include <utility>

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/zar/guarded_report.h"
#include "enterprise/common/zar/view_options.h"

namespace Zar {
namespace {

constexpr std::uint32_t kRegisterLine = 40;
constexpr std::uint32_t kCountFactoryLine = 71;
constexpr std::uint32_t kCountPostOfficeLine = 76;

}  // namespace

std::unique_ptr<Async::Action> PromiseFacade::Register(
    const std::shared_ptr<const Mek::View::Unit>& object) const {
  ObjectRegistry& registry = services_.GetObjectRegistry(ERROR_LOCATION_AT("Register", kRegisterLine));
  auto perform = [&registry, unit = object.get()](Async::ActionHandler& handler) {
    return registry.Register(*unit, handler);
  };
  return Async::Detail::MakeActionAdaptor(std::move(perform), object);
}

namespace PromiseFacadeImpl {

void CountReader::ReadObject(const Mek::View::Unit& object) { *count_ = ReadCounterValue(object); }

std::shared_ptr<Async::Job> ReadCountAction(ServiceHolder services, const Core::EntryPoint& site,
                                            ViewSpec view, std::uint32_t& count,
                                            Async::ActionHandler& handler) {
  const Mek::Construction::UnitFactory& factory =
      services.GetUnitFactory(ERROR_LOCATION_AT("ReadCountAction", kCountFactoryLine));
  view = MakeCountViewSpec(view, factory);
  count = 0;
  auto reader = std::make_shared<CountReader>(count);
  PostOffice& postOffice =
      services.GetPostOffice(ERROR_LOCATION_AT("ReadCountAction", kCountPostOfficeLine));
  return Detail::StartGuardedReport(postOffice, site, view, std::move(reader), handler);
}

BoundReadCount BindReadCount(const ServiceHolder& services, const Core::EntryPoint& site,
                             const ViewSpec& view) {
  return [services, site, view](std::uint32_t& count, Async::ActionHandler& handler) {
    return ReadCountAction(services, site, view, count, handler);
  };
}

}  // namespace PromiseFacadeImpl
}  // namespace Zar
