// A report whose reader's failures fail the report instead of reaching the host.
//
// The host calls a reader's ReadObject and has no answer to an exception out of it. A
// guarded report stands between the host and the reader: the first failure of the reader
// is kept, the objects after it are skipped, and the report's handler receives that
// failure in place of whatever the host reports on completion.
#pragma once

#include <memory>

#include "core/common/error.h"
#include "enterprise/common/async/action.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/report_reader.h"
#include "ext/include/zar/view_spec.h"

namespace Zar::Detail {

// Inside a catch handler only: the caught exception as the failure of a reader.
Common::Error DescribeReaderFailure();

// Starts PostOffice::Report into the guarded reader; the returned job keeps the guard and
// with it `reader` alive until it is released.
std::shared_ptr<Async::Job> StartGuardedReport(PostOffice& postOffice, const Core::EntryPoint& site,
                                               const ViewSpec& view,
                                               std::shared_ptr<ReportReader> reader,
                                               Async::ActionHandler& handler);

}  // namespace Zar::Detail
