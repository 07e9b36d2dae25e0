// Processing of the stored objects a view selects, and the write path built on it.
//
// ProcessObjects is a job of two steps: a report of the objects that match a ViewSpec,
// each handed, as a private copy and only after the previous one's job has completed, to
// an ObjectProcessor's Process; then, when the report found nothing, the processor's
// ProcessMissing. The write path stores an object that way: the pattern is the object's
// key marked for a key lookup (SelectWriteKey), every stored object found is updated with
// the packed difference to the new object, and the new object is registered when none was
// found. StartWriteObject starts it; the job it returns keeps the write's state alive.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_factory.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

class ObjectProcessor : Common::NonCopyable {
 public:
  virtual ~ObjectProcessor() = default;
  // A stored object that the report found.
  virtual std::shared_ptr<Async::Job> Process(const Mek::View::Unit& object,
                                              Async::ActionHandler& handler) = 0;
  // The report found nothing.
  virtual std::shared_ptr<Async::Job> ProcessMissing(Async::ActionHandler& handler) = 0;
};

// The processor must outlive the job. A failed Process reaches the handler as
// ConsumerFailed around its error; a failed report or ProcessMissing as their own error.
std::shared_ptr<Async::Job> ProcessObjects(const Core::EntryPoint& site, const ViewSpec& view,
                                           PostOffice& postOffice, ObjectProcessor& processor,
                                           const Mek::Construction::UnitFactory& factory,
                                           Async::ActionHandler& handler);

// The pattern that finds the stored objects with that key: a copy of the key marked
// "PrimaryKey" (unless it carries "PrimaryKey" or "ForeignKey") and "ObjectID".
std::unique_ptr<Mek::Construction::Unit> SelectWriteKey(
    const Mek::View::Unit& key, const Mek::Construction::UnitFactory& factory);

namespace Detail {

// ProcessObjects over the write pattern of `key`, without options.
std::shared_ptr<Async::Job> ProcessObjectsByKey(const Core::EntryPoint& site,
                                                const Mek::View::Unit& key,
                                                PostOffice& postOffice, ObjectProcessor& processor,
                                                const Mek::Construction::UnitFactory& factory,
                                                Async::ActionHandler& handler);

// The processor of the write path. The object is borrowed and must outlive the job.
class WriteObject final : public ObjectProcessor {
 public:
  WriteObject(const Mek::View::Unit& object, ObjectRegistry& registry,
              const Mek::Construction::UnitFactory& factory) noexcept
      : object_(&object), registry_(&registry), factory_(&factory) {}

  // Updates the stored object, under the new object's key, by the difference to it.
  std::shared_ptr<Async::Job> Process(const Mek::View::Unit& stored,
                                      Async::ActionHandler& handler) override;
  // Registers the new object.
  std::shared_ptr<Async::Job> ProcessMissing(Async::ActionHandler& handler) override;

 private:
  const Mek::View::Unit* object_;
  ObjectRegistry* registry_;
  const Mek::Construction::UnitFactory* factory_;
  // Of the latest update, kept until the next one: the registry may read them until its
  // job completes, and one update runs at a time.
  std::unique_ptr<Mek::Construction::Unit> key_;
  std::unique_ptr<Mek::Construction::Unit> patch_;
};

// Throws Zar::ObjectKeyNotFound, before the store is asked, for an object without key.
std::shared_ptr<Async::Job> StartWriteObject(const Core::EntryPoint& site,
                                             const Mek::View::Unit& object,
                                             PostOffice& postOffice, ObjectRegistry& registry,
                                             const Mek::Construction::UnitFactory& factory,
                                             Async::ActionHandler& handler);

}  // namespace Detail
}  // namespace Zar
