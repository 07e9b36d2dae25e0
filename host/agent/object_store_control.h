// Host side, tests only: controls and records of the object store stand-in.
//
// One store serves the post office (272) and the object registry (273). A request is
// performed inline (inside the call), on the store's worker thread (the default) or held
// until a test releases it to the worker; HOSTSTUB_STORE ("inline", "worker", "delayed")
// sets the mode when the store is made. Every request is logged on arrival with copies of
// its inputs, and its result is added when it completes. Faults are planned per request
// kind: the n-th request of that kind from now on fails without touching the records.
// The worker is one thread: requests made from inside a reader's ReadObject are queued behind
// the report, so a reader must not wait for their answers there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/core/entry_point.h"

namespace HostAgent {

// What the store fails requests with. A cancelled request carries the job framework's
// cancellation code, as the host's job service does.
inline constexpr std::uint32_t kStoreCancelled = 0xF90002;
// A malformed pattern, options unit, object or patch; the cause, if any, is the sub-error.
inline constexpr std::uint32_t kStoreBadRequest = 0x80050001;
// Update or Unregister of a key that no stored object has.
inline constexpr std::uint32_t kStoreKeyNotFound = 0x80050002;
// Register of an object whose key is already stored.
inline constexpr std::uint32_t kStoreDuplicateKey = 0x80050003;
// Options the store does not evaluate (sorting other than ascending "ZarTimeStamp").
inline constexpr std::uint32_t kStoreUnsupportedOption = 0x80050004;
// A reader's ReadObject threw; the objects after it were not reported.
inline constexpr std::uint32_t kStoreReaderThrew = 0x80050005;
// What a planned fault fails with unless the plan names an error.
inline constexpr std::uint32_t kStoreInjectedFault = 0x80050006;

enum class StoreCompletion { kInline, kWorker, kDelayed };

enum class StoreRequest { kReport, kReportSince, kRegister, kUnregister, kUpdate };

// "Report", "ReportSince", "Register", "Unregister", "Update".
const char* GetStoreRequestName(StoreRequest kind);

using StoreUnit = std::shared_ptr<const Mek::View::Unit>;

// One logged request. `sequence` and `completedAt` count on one clock shared by arrivals and
// completions, so an operation that arrived after another completed has a greater sequence.
struct StoreOperation {
  std::uint64_t sequence = 0;
  StoreRequest kind = StoreRequest::kReport;
  // The call site of a report.
  std::optional<Core::EntryPoint> site;
  // Copies of the inputs, empty where the request has none: a report's pattern and options,
  // the registered object, the key of an update or unregistration and the update's patch.
  StoreUnit pattern;
  StoreUnit options;
  StoreUnit object;
  StoreUnit key;
  StoreUnit patch;
  std::uint64_t since = 0;
  // Set when the request completes.
  bool completed = false;
  std::uint64_t completedAt = 0;
  Common::Error result;
  bool cancelled = false;
  bool faulted = false;
  // Objects handed to the reader, and whether a ReadObject threw.
  std::size_t reported = 0;
  bool readerThrew = false;
  // Objects a registered deletion record removed.
  std::size_t deleted = 0;
};

// A stored object: the store's id, its time stamp (when stored or last updated, increasing
// with every change) and the store's own deep copy, never changed once made.
struct StoredRecord {
  std::uint64_t id = 0;
  std::uint64_t stamp = 0;
  StoreUnit object;
};

class ObjectStoreControl {
 public:
  virtual ~ObjectStoreControl() = default;

  // Leaving kDelayed hands the held requests to the worker.
  virtual void SetCompletion(StoreCompletion mode) = 0;
  virtual StoreCompletion GetCompletion() const = 0;

  // The `n`-th request of `kind` from now on (1 for the next) fails with `error`, or with
  // kStoreInjectedFault when `error` is empty.
  virtual void InjectFault(StoreRequest kind, std::size_t n,
                           Common::Error error = Common::Error()) = 0;
  virtual void ClearFaults() = 0;

  // kDelayed: blocks until at least `count` requests are held; false only after a time-out
  // that only a failure reaches.
  virtual bool WaitForHeld(std::size_t count) = 0;
  virtual std::size_t GetHeldCount() const = 0;
  // Hands the oldest `count` held requests to the worker; answers how many there were.
  virtual std::size_t ReleaseHeld(std::size_t count) = 0;
  // Blocks until no request is queued for or run by the worker (held ones aside).
  virtual bool WaitIdle() = 0;

  virtual std::vector<StoreOperation> GetOperations() const = 0;
  virtual void ClearOperations() = 0;

  // The stored objects in time-stamp order.
  virtual std::vector<StoredRecord> GetRecords() const = 0;
  // Stores a copy as if it had been registered, without a log entry; answers its id. Throws
  // kStoreBadRequest for an object without key and, unless `shareKey`, kStoreDuplicateKey for
  // a stored key. Records that share a key are all found by its write pattern; Update and
  // Unregister of the key reach the oldest of them.
  virtual std::uint64_t Seed(const Mek::View::Unit& object, bool shareKey = false) = 0;
  virtual void ClearRecords() = 0;

  // The log and the records as text, one line each; "no records" when it holds none.
  virtual std::string Dump() const = 0;
};

}  // namespace HostAgent
