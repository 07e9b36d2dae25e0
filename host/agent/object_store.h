// Host side: the object store behind the post office (272) and the object registry (273).
//
// Records are deep copies in the host's own units, each with an id and a time stamp. A
// report copies its selection under the store's lock and hands it to the reader in
// time-stamp order with the lock released, since the plug-in calls Update from inside its
// report callbacks. A pattern whose root is marked "ObjectID" looks up a key; any other
// pattern is matched as the plug-in's patterns are. Registering a
// "Zar::Operation::DeleteByPattern" record deletes what it selects; Update applies a packed
// difference. The controls are those of host/agent/object_store_control.h.
#pragma once

#include <memory>

#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "host/agent/object_store_control.h"

namespace HostAgent {

class ObjectStore final : public Zar::PostOffice,
                          public Zar::ObjectRegistry,
                          public ObjectStoreControl {
 public:
  ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;
  // Completes the held requests as cancelled, performs the queued ones, then stops the
  // worker. Jobs still held by the plug-in stay safe to cancel.
  ~ObjectStore() override;

  std::shared_ptr<Async::Job> ReportSince(Core::EntryPoint site, const Zar::ViewSpec& view,
                                          const std::shared_ptr<Zar::ReportReader>& reader,
                                          std::uint64_t since,
                                          Async::ActionHandler& handler) override;
  std::shared_ptr<Async::Job> Report(Core::EntryPoint site, const Zar::ViewSpec& view,
                                     const std::shared_ptr<Zar::ReportReader>& reader,
                                     Async::ActionHandler& handler) override;

  std::shared_ptr<Async::Job> Register(const Mek::View::Unit& object,
                                       Async::ActionHandler& handler) override;
  std::shared_ptr<Async::Job> Unregister(const Mek::View::Unit& key,
                                         Async::ActionHandler& handler) override;
  std::shared_ptr<Async::Job> Update(const Mek::View::Unit& key, const Mek::View::Unit& patch,
                                     Async::ActionHandler& handler) override;

  void SetCompletion(StoreCompletion mode) override;
  StoreCompletion GetCompletion() const override;
  void InjectFault(StoreRequest kind, std::size_t n,
                   Common::Error error = Common::Error()) override;
  void ClearFaults() override;
  bool WaitForHeld(std::size_t count) override;
  std::size_t GetHeldCount() const override;
  std::size_t ReleaseHeld(std::size_t count) override;
  bool WaitIdle() override;
  std::vector<StoreOperation> GetOperations() const override;
  void ClearOperations() override;
  std::vector<StoredRecord> GetRecords() const override;
  std::uint64_t Seed(const Mek::View::Unit& object, bool shareKey = false) override;
  void ClearRecords() override;
  std::string Dump() const override;

  struct State;
  class Request;

 private:
  std::shared_ptr<Async::Job> StartReport(Core::EntryPoint site, const Zar::ViewSpec& view,
                                          const std::shared_ptr<Zar::ReportReader>& reader,
                                          std::uint64_t since, Async::ActionHandler& handler,
                                          StoreRequest kind);

  // Shared with the requests, so that a job outliving the store can still be cancelled.
  std::shared_ptr<State> state_;
};

}  // namespace HostAgent
