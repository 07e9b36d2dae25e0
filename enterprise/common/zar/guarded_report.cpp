// A report whose reader's failures fail the report instead of reaching the host.
#include "enterprise/common/zar/guarded_report.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "core/common/trace.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/vex/command/foreign_exception.h"

namespace Zar::Detail {
namespace {

constexpr std::int32_t kLateReadTraceLevel = 1;
constexpr char16_t kLateReadText[] =
    u"The host handed an object after the report completed; it is dropped.";

// The host calls ReadObject one object at a time and Completed after the last, so the
// failure needs no lock. The host's reference keeps the guard alive past Completed, but the
// reader may be gone by then (it can live on the stack of the caller that waited): a read
// after Completed is traced and dropped.
class GuardedReport final : public ReportReader, public Async::ActionHandler {
 public:
  GuardedReport(std::shared_ptr<ReportReader> reader, Async::ActionHandler& handler) noexcept
      : reader_(std::move(reader)), handler_(handler) {}

  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override {
    if (completed_.load(std::memory_order_acquire)) {
      Common::TraceText(kLateReadTraceLevel, 0, 0, kLateReadText);
      return;
    }
    if (!failure_.IsSuccess()) return;
    try {
      reader_->ReadObject(object);
    } catch (...) {
      failure_ = DescribeReaderFailure();
    }
  }

  // The handler may release the job, and this guard with it, from inside its Completed.
  void Completed(const Common::Error& result) override {
    const Common::Error delivered = failure_.IsSuccess() ? result : failure_;
    completed_.store(true, std::memory_order_release);
    Async::ActionHandler& handler = handler_;
    handler.Completed(delivered);
  }

 private:
  const std::shared_ptr<ReportReader> reader_;
  Async::ActionHandler& handler_;
  Common::Error failure_;
  std::atomic<bool> completed_{false};
};

}  // namespace

Common::Error DescribeReaderFailure() {
  try {
    throw;
  } catch (const Common::Error& error) {
    // An empty error thrown still stops the reading, so it must read as a failure.
    if (!error.IsSuccess()) return error;
    return Vex::DescribeForeignException("ReadObject");
  } catch (...) {
    return Vex::DescribeForeignException("ReadObject");
  }
}

std::shared_ptr<Async::Job> StartGuardedReport(PostOffice& postOffice, const Core::EntryPoint& site,
                                               const ViewSpec& view,
                                               std::shared_ptr<ReportReader> reader,
                                               Async::ActionHandler& handler) {
  auto guard = std::make_shared<GuardedReport>(std::move(reader), handler);
  const std::shared_ptr<ReportReader> hosted = guard;
  std::shared_ptr<Async::Job> job = postOffice.Report(site, view, hosted, *guard);
  return Async::Detail::AttachLifeCycle(job, hosted);
}

}  // namespace Zar::Detail
