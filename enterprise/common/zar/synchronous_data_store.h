// The blocking client of the host's object store that commands use.
//
// Each request packs its arguments into one store action, runs it under a job control
// with a waiting handler, and blocks the calling thread until the host has completed the
// job; a failure is thrown unchanged as Common::Error. The store holds nothing but its
// three services, so concurrent requests on one store do not interact.
//
//   Zar::SynchronousDataStore store(&postOffice, &registry);
//   store.StoreOrUpdate(site, record);
#pragma once

#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_factory.h"
#include "enterprise/common/mek/unit_holder.h"
#include "enterprise/common/zar/report_reader_delegate.h"
#include "enterprise/common/zar/service_holder.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/report_reader.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

// Missing services throw Zar::ServiceNotAvailable before anything is sent to the host.
class SynchronousDataStore {
 public:
  // The unit factory is the host's at this moment, possibly none.
  SynchronousDataStore(PostOffice* postOffice, ObjectRegistry* registry);
  ~SynchronousDataStore() {}

  // The host's unit factory, for the readers of reports.
  const Mek::Construction::UnitFactory& GetObjectsFactory() const;
  // Hands every object the store selects to the reader, in the host's order. Needs only
  // the post office.
  void Report(const Core::EntryPoint& site, const ViewSpec& view, ReportReader& reader) const;
  // Updates every stored object with the object's key by difference, or registers it.
  void StoreOrUpdate(const Core::EntryPoint& site, const Mek::View::Unit& object) const;
  // Deletes the stored objects the view selects.
  void DeleteBySpec(const Core::EntryPoint& site, const ViewSpec& view) const;

 private:
  ServiceHolder services_;
};

// Runs the action to its end on the calling thread's behalf and returns its result.
Common::Error PerformActionAndWait(Async::Action& action);
// Throws the result, unchanged, when it is a failure.
void PerformActionOrThrow(Async::Action& action);

namespace Actions {
namespace Detail {

class ReadAction : public virtual Async::Action {
 protected:
  ReadAction(const Core::EntryPoint& site, const ViewSpec& view, PostOffice& postOffice)
      : site_(site), view_(view), postOffice_(postOffice) {}

  const Core::EntryPoint site_;
  const ViewSpec view_;
  PostOffice& postOffice_;
};

class ReadWriteAction : public virtual Async::Action {
 protected:
  ReadWriteAction(const Core::EntryPoint& site, PostOffice& postOffice, ObjectRegistry& registry,
                  const Mek::Construction::UnitFactory& factory)
      : site_(site), postOffice_(postOffice), registry_(registry), factory_(factory) {}

  const Core::EntryPoint site_;
  PostOffice& postOffice_;
  ObjectRegistry& registry_;
  const Mek::Construction::UnitFactory& factory_;
};

}  // namespace Detail

// A report into a reader the caller keeps; the host holds a delegate, alive until the
// report's job is released.
class Report final : public Detail::ReadAction {
 public:
  Report(const Core::EntryPoint& site, const ViewSpec& view, ReportReader& reader,
         PostOffice& postOffice)
      : ReadAction(site, view, postOffice), reader_(std::make_shared<ReportReaderDelegate>(reader)) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override;

 private:
  const std::shared_ptr<ReportReader> reader_;
};

// The write path over a private copy of the object, alive as long as the job.
class Overwrite final : public Detail::ReadWriteAction {
 public:
  Overwrite(const Core::EntryPoint& site, const Mek::View::SafeUnitHolder& object,
            PostOffice& postOffice, ObjectRegistry& registry,
            const Mek::Construction::UnitFactory& factory)
      : ReadWriteAction(site, postOffice, registry, factory), object_(object) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override;

 private:
  const Mek::View::SafeUnitHolder object_;
};

// The batch deletion of what the view selects.
class UnregisterBySpec final : public Detail::ReadWriteAction {
 public:
  UnregisterBySpec(const Core::EntryPoint& site, const ViewSpec& view, PostOffice& postOffice,
                   ObjectRegistry& registry, const Mek::Construction::UnitFactory& factory)
      : ReadWriteAction(site, postOffice, registry, factory), view_(view) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override;

 private:
  const ViewSpec view_;
};

}  // namespace Actions
}  // namespace Zar
