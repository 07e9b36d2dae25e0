// Host side: the object store's requests, their completion and the operation log.
#include "host/agent/object_store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "enterprise/common/mek/unit_printer.h"
#include "host/agent/packed_diff_applier.h"
#include "host/agent/store_selection.h"
#include "host/agent/unit_values.h"
#include "host/mek/host_units.h"

namespace HostAgent {
namespace View = Mek::View;

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(60);

StoreUnit Keep(const View::Unit& unit) { return StoreUnit(HostMek::CopyUnit(unit)); }
StoreUnit Keep(const StoreUnit& unit) { return unit ? Keep(*unit) : nullptr; }

Common::Error Failure(std::uint32_t code, const char* why) {
  return Common::Error(code, why, ERROR_LOCATION);
}

StoreCompletion InitialCompletion() {
  const char* mode = std::getenv("HOSTSTUB_STORE");
  if (mode != nullptr && std::strcmp(mode, "inline") == 0) return StoreCompletion::kInline;
  if (mode != nullptr && std::strcmp(mode, "delayed") == 0) return StoreCompletion::kDelayed;
  return StoreCompletion::kWorker;
}

struct Fault {
  StoreRequest kind;
  std::size_t arrival;
  Common::Error error;
};

}  // namespace

const char* GetStoreRequestName(StoreRequest kind) {
  switch (kind) {
    case StoreRequest::kReport:
      return "Report";
    case StoreRequest::kReportSince:
      return "ReportSince";
    case StoreRequest::kRegister:
      return "Register";
    case StoreRequest::kUnregister:
      return "Unregister";
    case StoreRequest::kUpdate:
      return "Update";
  }
  return "?";
}

struct ObjectStore::State {
  // Guards everything below; never held while the plug-in is called.
  mutable std::mutex mutex;
  std::condition_variable changed;
  StoreCompletion mode = InitialCompletion();
  // Arrivals and completions; the log's sequence numbers.
  std::uint64_t clock = 0;
  std::uint64_t nextId = 1;
  std::uint64_t lastStamp = 0;
  // A record with its key, which points into the record's object; in time-stamp order.
  struct Entry {
    StoredRecord record;
    const View::Unit* key;
    // Units::ValueDigest of the key, so that lookups compare texts first.
    std::string digest;
  };
  std::vector<Entry> records;
  std::map<std::uint64_t, StoreOperation> log;
  std::map<StoreRequest, std::size_t> arrivals;
  std::vector<Fault> faults;
  std::deque<std::shared_ptr<Request>> held;
  std::deque<std::shared_ptr<Request>> queue;
  bool working = false;
  bool stopping = false;
  std::thread worker;

  StoreOperation* Find(std::uint64_t sequence) {
    const auto found = log.find(sequence);
    return found == log.end() ? nullptr : &found->second;
  }
  // Under the mutex.
  // The oldest record with that key.
  std::vector<Entry>::iterator FindByKey(const View::Unit& key);
  std::vector<StoredRecord> Select(const View::Unit* pattern, const View::Unit* restriction,
                                   std::uint64_t since, const SelectionOptions& options);
  // Throws kStoreBadRequest for an object without key and, unless `shareKey`,
  // kStoreDuplicateKey for a stored key.
  std::uint64_t Insert(StoreUnit object, bool shareKey);
  void Work();

  // Logs the request, plans its fault and performs, queues or holds it as the mode says.
  static std::shared_ptr<Async::Job> Start(
      const std::shared_ptr<State>& state, StoreOperation operation, Async::ActionHandler& handler,
      std::function<Common::Error(State&, std::uint64_t)> work);
};

// One request: its job, its work and its answer. The phase moves once from waiting to
// running or cancelled, under the state's mutex, so the handler is completed exactly once.
class ObjectStore::Request final : public Async::Job {
 public:
  // The work returns the request's result; it runs with the mutex released.
  using Work = std::function<Common::Error(State& state, std::uint64_t sequence)>;

  Request(std::shared_ptr<State> state, std::uint64_t sequence, Async::ActionHandler& handler,
          Work work)
      : state_(std::move(state)), sequence_(sequence), handler_(handler), work_(std::move(work)) {}

  std::uint64_t GetId() override { return sequence_; }
  void Cancel() override;
  Async::Description Describe() override {
    return Async::Description(u"object store request", 0, __FILE__, "Describe", __LINE__);
  }

  // Performs the work or answers the cancellation, on the calling thread.
  void Run();

  Common::Error fault;
  bool faulted = false;

 private:
  enum class Phase { kWaiting, kRunning, kDone };

  std::shared_ptr<State> state_;
  std::uint64_t sequence_;
  Async::ActionHandler& handler_;
  Work work_;
  Phase phase_ = Phase::kWaiting;
  bool cancelled_ = false;
};

void ObjectStore::Request::Cancel() {
  std::lock_guard lock(state_->mutex);
  if (phase_ != Phase::kWaiting || cancelled_) return;
  cancelled_ = true;
  // A held request would wait for a release that need not come: the worker answers it.
  auto& held = state_->held;
  const auto found =
      std::find_if(held.begin(), held.end(),
                   [this](const std::shared_ptr<Request>& r) { return r.get() == this; });
  if (found != held.end()) {
    state_->queue.push_front(*found);
    held.erase(found);
    state_->changed.notify_all();
  }
}

void ObjectStore::Request::Run() {
  bool cancelled;
  {
    std::lock_guard lock(state_->mutex);
    if (phase_ != Phase::kWaiting) return;
    cancelled = cancelled_;
    phase_ = cancelled ? Phase::kDone : Phase::kRunning;
  }
  Common::Error result;
  if (cancelled) {
    result = Failure(kStoreCancelled, "the store request was cancelled");
  } else if (faulted) {
    result = fault;
  } else {
    try {
      result = work_(*state_, sequence_);
    } catch (const Common::Error& error) {
      result = error;
    } catch (const std::exception&) {
      result = Failure(kStoreBadRequest, "the store failed on the request");
    }
  }
  {
    std::lock_guard lock(state_->mutex);
    phase_ = Phase::kDone;
    if (StoreOperation* operation = state_->Find(sequence_)) {
      operation->completed = true;
      operation->completedAt = ++state_->clock;
      operation->result = result;
      operation->cancelled = cancelled;
      operation->faulted = faulted && !cancelled;
    }
  }
  handler_.Completed(result);
}

std::vector<ObjectStore::State::Entry>::iterator ObjectStore::State::FindByKey(
    const View::Unit& key) {
  const std::string digest = Units::ValueDigest(key);
  return std::find_if(records.begin(), records.end(), [&](const Entry& entry) {
    return entry.digest == digest && Units::AreEqual(*entry.key, key, false);
  });
}

std::vector<StoredRecord> ObjectStore::State::Select(const View::Unit* pattern,
                                                     const View::Unit* restriction,
                                                     std::uint64_t since,
                                                     const SelectionOptions& options) {
  // The records are kept in time-stamp order.
  std::vector<StoredRecord> selected;
  for (const auto& [record, key, digest] : records) {
    if (options.limit && selected.size() >= *options.limit) break;
    if (record.stamp <= since) continue;
    if (restriction != nullptr && !HasTypes(*record.object, *restriction)) continue;
    if (IsSelected(*record.object, pattern)) selected.push_back(record);
  }
  return selected;
}

std::uint64_t ObjectStore::State::Insert(StoreUnit object, bool shareKey) {
  const View::Unit* key = FindObjectKey(*object);
  if (key == nullptr) throw Failure(kStoreBadRequest, "the object has no key");
  if (!shareKey && FindByKey(*key) != records.end()) {
    throw Failure(kStoreDuplicateKey, "the key is stored");
  }
  records.push_back({{nextId, ++lastStamp, std::move(object)}, key, Units::ValueDigest(*key)});
  return nextId++;
}

void ObjectStore::State::Work() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return stopping || !queue.empty(); });
    if (queue.empty()) return;
    std::shared_ptr<Request> request = std::move(queue.front());
    queue.pop_front();
    working = true;
    lock.unlock();
    request->Run();
    request.reset();
    lock.lock();
    working = false;
    changed.notify_all();
  }
}

std::shared_ptr<Async::Job> ObjectStore::State::Start(
    const std::shared_ptr<State>& state, StoreOperation operation, Async::ActionHandler& handler,
    std::function<Common::Error(State&, std::uint64_t)> work) {
  std::shared_ptr<Request> request;
  StoreCompletion mode;
  {
    std::lock_guard lock(state->mutex);
    operation.sequence = ++state->clock;
    request = std::make_shared<Request>(state, operation.sequence, handler, std::move(work));
    const std::size_t arrival = ++state->arrivals[operation.kind];
    auto& faults = state->faults;
    const auto fault = std::find_if(faults.begin(), faults.end(), [&](const Fault& planned) {
      return planned.kind == operation.kind && planned.arrival == arrival;
    });
    if (fault != faults.end()) {
      request->fault = fault->error;
      request->faulted = true;
      faults.erase(fault);
    }
    state->log.emplace(operation.sequence, std::move(operation));
    mode = state->mode;
    if (mode == StoreCompletion::kWorker) state->queue.push_back(request);
    if (mode == StoreCompletion::kDelayed) state->held.push_back(request);
    // Under the lock: a woken test may end the store, and the state with it, at once.
    state->changed.notify_all();
  }
  if (mode == StoreCompletion::kInline) request->Run();
  return request;
}

ObjectStore::ObjectStore() : state_(std::make_shared<State>()) {
  state_->worker = std::thread([state = state_.get()] { state->Work(); });
}

ObjectStore::~ObjectStore() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    for (auto& request : state_->held) {
      request->fault = Failure(kStoreCancelled, "the store closed before the request ran");
      request->faulted = true;
      state_->queue.push_back(std::move(request));
    }
    state_->held.clear();
  }
  state_->changed.notify_all();
  state_->worker.join();
}

namespace {

using State = ObjectStore::State;

// Hands the selection to the reader with the store's lock released: the plug-in calls the
// store again from inside ReadObject.
Common::Error Deliver(State& state, std::uint64_t sequence, const std::vector<StoreUnit>& objects,
                      Zar::ReportReader& reader) {
  std::size_t reported = 0;
  Common::Error result;
  bool threw = false;
  for (const StoreUnit& object : objects) {
    try {
      reader.ReadObject(*object);
      ++reported;
    } catch (const Common::Error& error) {
      result = Failure(kStoreReaderThrew, "the reader threw out of ReadObject");
      result.AddSubError(error);
      threw = true;
    } catch (...) {
      result = Failure(kStoreReaderThrew, "the reader threw out of ReadObject");
      threw = true;
    }
    if (threw) break;
  }
  std::lock_guard lock(state.mutex);
  if (StoreOperation* operation = state.Find(sequence)) {
    operation->reported = reported;
    operation->readerThrew = threw;
  }
  return result;
}

Common::Error PerformReport(State& state, std::uint64_t sequence, const StoreUnit& pattern,
                            const StoreUnit& options, std::uint64_t since,
                            const std::shared_ptr<Zar::ReportReader>& reader) {
  if (!reader) return Failure(kStoreBadRequest, "the report has no reader");
  const SelectionOptions selection = ReadSelectionOptions(options.get());
  std::vector<StoredRecord> selected;
  {
    std::lock_guard lock(state.mutex);
    selected = state.Select(pattern.get(), nullptr, since, selection);
  }
  std::vector<StoreUnit> objects;
  if (selection.counterTemplate != nullptr) {
    objects.emplace_back(
        MakeCounterReply(*selection.counterTemplate, static_cast<std::uint32_t>(selected.size())));
  } else {
    for (const StoredRecord& record : selected) objects.push_back(record.object);
  }
  return Deliver(state, sequence, objects, *reader);
}

Common::Error PerformDeletion(State& state, std::uint64_t sequence, const View::Unit& record) {
  const DeletionRequest deletion = ReadDeletionRequest(record);
  const SelectionOptions selection = ReadSelectionOptions(deletion.options);
  if (selection.counterTemplate != nullptr) {
    return Failure(kStoreBadRequest, "a deletion does not count");
  }
  std::lock_guard lock(state.mutex);
  const std::vector<StoredRecord> selected = state.Select(deletion.pattern, &record, 0, selection);
  std::erase_if(state.records, [&selected](const State::Entry& entry) {
    return std::any_of(selected.begin(), selected.end(), [&entry](const StoredRecord& doomed) {
      return doomed.id == entry.record.id;
    });
  });
  if (StoreOperation* operation = state.Find(sequence)) operation->deleted = selected.size();
  return Common::Error();
}

}  // namespace

std::shared_ptr<Async::Job> ObjectStore::Report(Core::EntryPoint site, const Zar::ViewSpec& view,
                                                const std::shared_ptr<Zar::ReportReader>& reader,
                                                Async::ActionHandler& handler) {
  return StartReport(std::move(site), view, reader, 0, handler, StoreRequest::kReport);
}

std::shared_ptr<Async::Job> ObjectStore::ReportSince(
    Core::EntryPoint site, const Zar::ViewSpec& view,
    const std::shared_ptr<Zar::ReportReader>& reader, std::uint64_t since,
    Async::ActionHandler& handler) {
  return StartReport(std::move(site), view, reader, since, handler, StoreRequest::kReportSince);
}

std::shared_ptr<Async::Job> ObjectStore::StartReport(
    Core::EntryPoint site, const Zar::ViewSpec& view,
    const std::shared_ptr<Zar::ReportReader>& reader, std::uint64_t since,
    Async::ActionHandler& handler, StoreRequest kind) {
  StoreOperation operation;
  operation.kind = kind;
  operation.site = std::move(site);
  operation.pattern = Keep(view.pattern);
  operation.options = Keep(view.options);
  operation.since = since;
  auto work = [pattern = operation.pattern, options = operation.options, since, reader](
                  State& state, std::uint64_t sequence) {
    return PerformReport(state, sequence, pattern, options, since, reader);
  };
  return State::Start(state_, std::move(operation), handler, std::move(work));
}

std::shared_ptr<Async::Job> ObjectStore::Register(const View::Unit& object,
                                                  Async::ActionHandler& handler) {
  StoreOperation operation;
  operation.kind = StoreRequest::kRegister;
  operation.object = Keep(object);
  // The stored record shares the logged copy: neither ever changes.
  auto work = [object = operation.object](State& state, std::uint64_t sequence) {
    if (IsDeletionRecord(*object)) return PerformDeletion(state, sequence, *object);
    std::lock_guard lock(state.mutex);
    state.Insert(object, false);
    return Common::Error();
  };
  return State::Start(state_, std::move(operation), handler, std::move(work));
}

std::shared_ptr<Async::Job> ObjectStore::Unregister(const View::Unit& key,
                                                    Async::ActionHandler& handler) {
  StoreOperation operation;
  operation.kind = StoreRequest::kUnregister;
  operation.key = Keep(key);
  auto work = [key = operation.key](State& state, std::uint64_t) {
    std::lock_guard lock(state.mutex);
    const auto found = state.FindByKey(*key);
    if (found == state.records.end()) return Failure(kStoreKeyNotFound, "no object has the key");
    state.records.erase(found);
    return Common::Error();
  };
  return State::Start(state_, std::move(operation), handler, std::move(work));
}

std::shared_ptr<Async::Job> ObjectStore::Update(const View::Unit& key, const View::Unit& patch,
                                                Async::ActionHandler& handler) {
  StoreOperation operation;
  operation.kind = StoreRequest::kUpdate;
  operation.key = Keep(key);
  operation.patch = Keep(patch);
  auto work = [key = operation.key, patch = operation.patch](State& state, std::uint64_t) {
    std::lock_guard lock(state.mutex);
    auto& records = state.records;
    // Records that share a key (seeded so) are updated oldest first: each update makes its
    // record the newest, so the next update of the key reaches the next record.
    const auto found = state.FindByKey(*key);
    if (found == records.end()) return Failure(kStoreKeyNotFound, "no object has the key");
    StoreUnit updated(ApplyPackedDiff(*found->record.object, *patch));
    const View::Unit* newKey = FindObjectKey(*updated);
    if (newKey == nullptr) return Failure(kStoreBadRequest, "the update leaves the object no key");
    if (!Units::AreEqual(*newKey, *found->key, false) &&
        state.FindByKey(*newKey) != records.end()) {
      return Failure(kStoreDuplicateKey, "the update gives the object a stored key");
    }
    found->record.object = std::move(updated);
    found->record.stamp = ++state.lastStamp;
    found->key = newKey;
    found->digest = Units::ValueDigest(*newKey);
    // The newest stamp goes last, keeping the records in time-stamp order.
    std::rotate(found, found + 1, records.end());
    return Common::Error();
  };
  return State::Start(state_, std::move(operation), handler, std::move(work));
}

void ObjectStore::SetCompletion(StoreCompletion mode) {
  {
    std::lock_guard lock(state_->mutex);
    state_->mode = mode;
    if (mode != StoreCompletion::kDelayed) {
      for (auto& request : state_->held) state_->queue.push_back(std::move(request));
      state_->held.clear();
    }
    state_->changed.notify_all();
  }
}

StoreCompletion ObjectStore::GetCompletion() const {
  std::lock_guard lock(state_->mutex);
  return state_->mode;
}

void ObjectStore::InjectFault(StoreRequest kind, std::size_t n, Common::Error error) {
  if (n == 0) return;
  if (error.GetCode() == 0) error = Failure(kStoreInjectedFault, "a planned store failure");
  std::lock_guard lock(state_->mutex);
  state_->faults.push_back({kind, state_->arrivals[kind] + n, std::move(error)});
}

void ObjectStore::ClearFaults() {
  std::lock_guard lock(state_->mutex);
  state_->faults.clear();
}

bool ObjectStore::WaitForHeld(std::size_t count) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, kWaitLimit, [&] { return state_->held.size() >= count; });
}

std::size_t ObjectStore::GetHeldCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->held.size();
}

std::size_t ObjectStore::ReleaseHeld(std::size_t count) {
  std::size_t released = 0;
  {
    std::lock_guard lock(state_->mutex);
    auto& held = state_->held;
    for (; released < count && !held.empty(); ++released) {
      state_->queue.push_back(std::move(held.front()));
      held.pop_front();
    }
    state_->changed.notify_all();
  }
  return released;
}

bool ObjectStore::WaitIdle() {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, kWaitLimit,
                                  [&] { return state_->queue.empty() && !state_->working; });
}

std::vector<StoreOperation> ObjectStore::GetOperations() const {
  std::lock_guard lock(state_->mutex);
  std::vector<StoreOperation> operations;
  for (const auto& [sequence, operation] : state_->log) operations.push_back(operation);
  return operations;
}

void ObjectStore::ClearOperations() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

std::vector<StoredRecord> ObjectStore::GetRecords() const {
  std::lock_guard lock(state_->mutex);
  std::vector<StoredRecord> records;
  for (const auto& entry : state_->records) records.push_back(entry.record);
  return records;
}

std::uint64_t ObjectStore::Seed(const View::Unit& object, bool shareKey) {
  StoreUnit copy = Keep(object);
  std::lock_guard lock(state_->mutex);
  return state_->Insert(std::move(copy), shareKey);
}

void ObjectStore::ClearRecords() {
  std::lock_guard lock(state_->mutex);
  state_->records.clear();
}

namespace {

std::string Text(const StoreUnit& unit) {
  if (!unit) return "none";
  std::ostringstream out;
  Mek::Util::PrintUnitToStream(*unit, "", out, false);
  return out.str();
}

}  // namespace

std::string ObjectStore::Dump() const {
  std::ostringstream out;
  std::lock_guard lock(state_->mutex);
  for (const auto& [sequence, operation] : state_->log) {
    out << "operation " << sequence << ' ' << GetStoreRequestName(operation.kind);
    if (operation.site) out << " at " << operation.site->file << ':' << operation.site->line;
    for (const auto& [name, input] :
         {std::pair{"pattern", &operation.pattern}, std::pair{"options", &operation.options},
          std::pair{"object", &operation.object}, std::pair{"key", &operation.key},
          std::pair{"patch", &operation.patch}}) {
      if (*input) out << ' ' << name << '{' << Text(*input) << '}';
    }
    if (!operation.completed) {
      out << " pending\n";
      continue;
    }
    out << " result 0x" << std::hex << operation.result.GetCode() << std::dec;
    if (operation.cancelled) out << " cancelled";
    if (operation.faulted) out << " faulted";
    if (operation.reported != 0) out << " reported " << operation.reported;
    if (operation.readerThrew) out << " reader-threw";
    if (operation.deleted != 0) out << " deleted " << operation.deleted;
    out << '\n';
  }
  for (const auto& [record, key, digest] : state_->records) {
    out << "record " << record.id << " stamp " << record.stamp << ' ' << Text(record.object)
        << '\n';
  }
  // Said in a line of its own, so that an empty store is told apart from a dump that failed.
  if (state_->records.empty()) out << "no records\n";
  return out.str();
}

}  // namespace HostAgent
