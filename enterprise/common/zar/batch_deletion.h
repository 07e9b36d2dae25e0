// Deletion of the stored objects a view selects, in pages of at most 100.
//
// StartBatchDeletion counts the matching objects once (capped by the caller's
// "LimitOptions") and then registers, page by page, Zar::Operation::DeleteByPattern
// records, each limited to its page and by default in ascending time-stamp order, until
// the count is covered. The store deletes a page's objects before the registration
// completes, so each page selects only what remains. The run is one job: a journal for
// the count and a cyclic journal for the pages; its first failure ends it, and pages
// already registered stay applied. All arithmetic is unsigned 32-bit.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/unit_factory.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/object_registry.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

class ProgressCallback {
 public:
  // The number of objects covered so far.
  virtual void ReportProgress(std::uint32_t done) = 0;
  virtual ~ProgressCallback() = default;
};

// What the run is composed from; the steps keep copies of what they need.
struct BatchDeletionState {
  BatchDeletionState(const Core::EntryPoint& site, const ViewSpec& view,
                     std::shared_ptr<ProgressCallback> progress = nullptr);

  Core::EntryPoint site;
  ViewSpec view;
  // "LimitOptions" of the options, else no limit (0xFFFFFFFF).
  std::uint32_t limit;
  // Whether the options ask for ascending time stamps; true without options.
  bool sorted;
  std::uint32_t batchSize = 100;
  std::shared_ptr<ProgressCallback> progress;
};

// The view of the count and the base of every page: the state's view with its limit and,
// when sorted, the ascending time-stamp order.
ViewSpec MakePageViewSpec(const BatchDeletionState& state,
                          const Mek::Construction::UnitFactory& factory);

// The handler receives success once every page is registered, else the first failure. A
// "LimitOptions" that is not a dword throws 0xFA000A before the store is asked.
std::shared_ptr<Async::Job> StartBatchDeletion(const Core::EntryPoint& site, const ViewSpec& view,
                                               PostOffice& postOffice, ObjectRegistry& registry,
                                               const Mek::Construction::UnitFactory& factory,
                                               Async::ActionHandler& handler,
                                               std::shared_ptr<ProgressCallback> progress = nullptr);

}  // namespace Zar
