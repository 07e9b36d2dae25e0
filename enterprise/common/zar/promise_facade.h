// Store operations in the form journal steps need: actions made when the step runs.
//
// The batch deletion composes its run before anything runs, from steps whose inputs
// earlier steps produce. PromiseFacade::Register makes the action that registers an object
// with the object registry; PromiseFacadeImpl::ReadCountAction asks the post office how
// many objects a view selects, and BindReadCount keeps its inputs for a later step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_factory.h"
#include "enterprise/common/zar/service_holder.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/report_reader.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

// Read-only after construction; shared by steps that may run on different threads.
class PromiseFacade {
 public:
  // Any service may be null; a missing one fails where it is needed.
  PromiseFacade(PostOffice* postOffice, ObjectRegistry* registry,
                const Mek::Construction::UnitFactory* factory) noexcept
      : services_(postOffice, registry, factory) {}

  // An action that registers the object, sharing it until the registry's job is released.
  // Throws Zar::ServiceNotAvailable without a registry.
  std::unique_ptr<Async::Action> Register(
      const std::shared_ptr<const Mek::View::Unit>& object) const;

  const ServiceHolder& GetServices() const noexcept { return services_; }

 private:
  ServiceHolder services_;
};

namespace PromiseFacadeImpl {

// Stores the "CounterValue" of every reported object into the count; the last one decides.
class CountReader final : public ReportReader {
 public:
  explicit CountReader(std::uint32_t& count) noexcept : count_(&count) {}
  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override;

 private:
  std::uint32_t* count_;
};

// Asks for the count of the objects `view` selects. The count is 0 from the start and
// valid once the handler has received success. Missing services throw
// Zar::ServiceNotAvailable before the store is asked: the unit factory first, then the
// post office.
std::shared_ptr<Async::Job> ReadCountAction(ServiceHolder services, const Core::EntryPoint& site,
                                            ViewSpec view, std::uint32_t& count,
                                            Async::ActionHandler& handler);

using BoundReadCount =
    std::function<std::shared_ptr<Async::Job>(std::uint32_t& count, Async::ActionHandler&)>;

// ReadCountAction with copies of the services, the call site and the view.
BoundReadCount BindReadCount(const ServiceHolder& services, const Core::EntryPoint& site,
                             const ViewSpec& view);

}  // namespace PromiseFacadeImpl
}  // namespace Zar
