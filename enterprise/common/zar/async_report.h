// A report turned into a stream of actions, one per reported object.
//
// AsyncReport is the ActionReader that Async::ExecuteSequentially takes over: Read asks the
// post office for the report, and every object the host reports becomes an action that
// hands a private copy of it to the AsyncReportReader, offered to the sequence's consumer.
// Once the consumer has refused or failed an action the remaining objects are skipped and
// the report ends with ConsumerFailed around the consumer's error, whatever the host
// reports. A copy that fails likewise skips the rest and is the report's result.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "enterprise/common/async/action_reader.h"
#include "enterprise/common/mek/unit_factory.h"
#include "enterprise/common/zar/async_report_reader.h"
#include "ext/include/core/entry_point.h"
#include "ext/include/zar/post_office.h"
#include "ext/include/zar/report_reader.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

inline constexpr std::uint32_t kConsumerFailed = 0xFC0001;

// 0xFC0001 "Async action consumer failed to handle action.", with "TraceLevel" 1, the
// consumer's error as its sub-error.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ConsumerFailed final : public Common::Error {
 public:
  explicit ConsumerFailed(const Common::Error& consumerError) noexcept;
};
#pragma GCC diagnostic pop

class AsyncReport : public Async::ActionReader,
                    private ReportReader,
                    private Async::ActionHandler {
 public:
  // Everything borrowed must outlive the report's job.
  AsyncReport(const Core::EntryPoint& site, const ViewSpec& view, AsyncReportReader& objectReader,
              PostOffice& postOffice, const Mek::Construction::UnitFactory& factory);

  // Once. The returned job keeps the reader the host was given alive.
  std::shared_ptr<Async::Job> Read(Async::ActionConsumer& consumer,
                                   Async::ActionHandler& handler) override;

 private:
  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override;
  void Completed(const Common::Error& result) override;
  void Offer(const Mek::View::Unit& object);

  const Core::EntryPoint site_;
  const ViewSpec view_;
  AsyncReportReader& objectReader_;
  PostOffice& postOffice_;
  const Mek::Construction::UnitFactory& factory_;
  Async::ActionConsumer* consumer_ = nullptr;
  Async::ActionHandler* handler_ = nullptr;
  // Only ever moves from empty to a failure.
  Common::Error consumerResult_;
  Common::Error readFailure_;
};

}  // namespace Zar
