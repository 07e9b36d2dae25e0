// The blocking client of the host's object store that commands use.
#define COMMON_SOURCE_NAME "enterprise/common/zar/synchronous_data_store"

#include "enterprise/common/zar/synchronous_data_store.h"

#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_control.h"
#include "enterprise/common/async/waiting_handler.h"
#include "enterprise/common/mek/view_unit_factory.h"
#include "enterprise/common/zar/batch_deletion.h"
#include "enterprise/common/zar/guarded_report.h"
#include "enterprise/common/zar/object_processor.h"

namespace Zar {
namespace {

// The lines of the requests' call sites, as the host's logs know them.
constexpr std::uint32_t kGetObjectsFactoryLine = 38;
constexpr std::uint32_t kReportLine = 45;
constexpr std::uint32_t kStoreOrUpdateLine = 53;
constexpr std::uint32_t kDeleteBySpecLine = 66;

// The services of a request that writes, taken in this order, so that a store without a
// unit factory names it first.
struct WriteServices {
  const Mek::Construction::UnitFactory& factory;
  ObjectRegistry& registry;
  PostOffice& postOffice;
};

WriteServices GetWriteServices(const ServiceHolder& services, const char* function,
                               std::uint32_t line) {
  const Mek::Construction::UnitFactory& factory =
      services.GetUnitFactory(ERROR_LOCATION_AT(function, line));
  ObjectRegistry& registry = services.GetObjectRegistry(ERROR_LOCATION_AT(function, line));
  return {factory, registry, services.GetPostOffice(ERROR_LOCATION_AT(function, line))};
}

}  // namespace

SynchronousDataStore::SynchronousDataStore(PostOffice* postOffice, ObjectRegistry* registry)
    : services_(postOffice, registry, Mek::GetViewUnitFactory()) {}

const Mek::Construction::UnitFactory& SynchronousDataStore::GetObjectsFactory() const {
  return services_.GetUnitFactory(ERROR_LOCATION_AT("GetObjectsFactory", kGetObjectsFactoryLine));
}

void SynchronousDataStore::Report(const Core::EntryPoint& site, const ViewSpec& view,
                                  ReportReader& reader) const {
  PostOffice& postOffice = services_.GetPostOffice(ERROR_LOCATION_AT("Report", kReportLine));
  Actions::Report action(site, view, reader, postOffice);
  PerformActionOrThrow(action);
}

void SynchronousDataStore::StoreOrUpdate(const Core::EntryPoint& site,
                                         const Mek::View::Unit& object) const {
  const WriteServices use = GetWriteServices(services_, "StoreOrUpdate", kStoreOrUpdateLine);
  const Mek::View::SafeUnitHolder holder(object);
  Actions::Overwrite action(site, holder, use.postOffice, use.registry, use.factory);
  PerformActionOrThrow(action);
}

void SynchronousDataStore::DeleteBySpec(const Core::EntryPoint& site, const ViewSpec& view) const {
  const WriteServices use = GetWriteServices(services_, "DeleteBySpec", kDeleteBySpecLine);
  Actions::UnregisterBySpec action(site, view, use.postOffice, use.registry, use.factory);
  PerformActionOrThrow(action);
}

Common::Error PerformActionAndWait(Async::Action& action) {
  Async::JobControl control;
  Async::WaitingHandler handler(1);
  control.Perform(action, handler, nullptr);
  return handler.Wait(nullptr);
}

void PerformActionOrThrow(Async::Action& action) {
  const Common::Error result = PerformActionAndWait(action);
  if (result.GetHead() != nullptr && result.GetCode() != 0) throw result;
}

namespace Actions {

std::shared_ptr<Async::Job> Report::Perform(Async::ActionHandler& handler) {
  return Zar::Detail::StartGuardedReport(postOffice_, site_, view_, reader_, handler);
}

std::shared_ptr<Async::Job> Overwrite::Perform(Async::ActionHandler& handler) {
  std::shared_ptr<Async::Job> job = Zar::Detail::StartWriteObject(
      site_, object_.GetUnit(), postOffice_, registry_, factory_, handler);
  return Async::Detail::AttachLifeCycle(job, object_);
}

std::shared_ptr<Async::Job> UnregisterBySpec::Perform(Async::ActionHandler& handler) {
  return StartBatchDeletion(site_, view_, postOffice_, registry_, factory_, handler);
}

}  // namespace Actions
}  // namespace Zar
