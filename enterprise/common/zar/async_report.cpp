// A report turned into a stream of actions, one per reported object.
#define COMMON_SOURCE_NAME "enterprise/common/zar/async_report"

#include "enterprise/common/zar/async_report.h"

#include <utility>

#include "core/common/trace_level_error.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/zar/guarded_report.h"
#include "enterprise/common/zar/report_reader_delegate.h"
#include "enterprise/common/zar/reported_object_copy.h"

namespace Zar {
namespace {

constexpr std::uint32_t kCompletedLine = 96;

}  // namespace

ConsumerFailed::ConsumerFailed(const Common::Error& consumerError) noexcept
    : Common::Error(Common::MakeTraceLevelError(kConsumerFailed,
                                                u"Async action consumer failed to handle action.",
                                                ERROR_LOCATION_AT("Completed", kCompletedLine))) {
  AddSubError(consumerError);
}

AsyncReport::AsyncReport(const Core::EntryPoint& site, const ViewSpec& view,
                         AsyncReportReader& objectReader, PostOffice& postOffice,
                         const Mek::Construction::UnitFactory& factory)
    : site_(site),
      view_(view),
      objectReader_(objectReader),
      postOffice_(postOffice),
      factory_(factory) {}

std::shared_ptr<Async::Job> AsyncReport::Read(Async::ActionConsumer& consumer,
                                              Async::ActionHandler& handler) {
  consumer_ = &consumer;
  handler_ = &handler;
  ReportReader& self = *this;
  const std::shared_ptr<ReportReader> reader = std::make_shared<ReportReaderDelegate>(self);
  std::shared_ptr<Async::Job> job = postOffice_.Report(site_, view_, reader, *this);
  return Async::Detail::AttachLifeCycle(job, reader);
}

void AsyncReport::ReadObject(const Mek::View::Unit& object) {
  if (!consumerResult_.IsSuccess() || !readFailure_.IsSuccess()) return;
  try {
    Offer(object);
  } catch (...) {
    readFailure_ = Detail::DescribeReaderFailure();
  }
}

void AsyncReport::Offer(const Mek::View::Unit& object) {
  const std::shared_ptr<const Mek::View::Unit> copy = CopyReportedObject(object, factory_);
  AsyncReportReader& objectReader = objectReader_;
  auto read = [&objectReader, copy](Async::ActionHandler& handler) {
    return objectReader.ReadObject(copy, handler);
  };
  std::unique_ptr<Async::Action> action = Async::Detail::MakeActionAdaptor(std::move(read), copy);
  consumerResult_ = consumer_->Consume(action);
}

void AsyncReport::Completed(const Common::Error& result) {
  Common::Error delivered = result;
  if (!consumerResult_.IsSuccess()) {
    delivered = ConsumerFailed(consumerResult_);
  } else if (!readFailure_.IsSuccess()) {
    delivered = readFailure_;
  }
  handler_->Completed(delivered);
}

}  // namespace Zar
