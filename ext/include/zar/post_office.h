// The host's post office (component 272): reports of stored objects.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/async/action.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/report_reader.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

// Each operation returns its job at once and completes the handler exactly once, with the
// empty error on success.
class PostOffice {
 public:
  virtual ~PostOffice() = default;
  // As Report, for the objects stored after the time stamp `since`.
  virtual std::shared_ptr<Async::Job> ReportSince(Core::EntryPoint site, const ViewSpec& view,
                                                  const std::shared_ptr<ReportReader>& reader,
                                                  std::uint64_t since,
                                                  Async::ActionHandler& handler) = 0;
  // Hands every object that the pattern of `view` selects under its options to the reader.
  virtual std::shared_ptr<Async::Job> Report(Core::EntryPoint site, const ViewSpec& view,
                                             const std::shared_ptr<ReportReader>& reader,
                                             Async::ActionHandler& handler) = 0;
};

}  // namespace Zar
