// Processing of the stored objects a view selects, and the write path built on it.
#define COMMON_SOURCE_NAME "enterprise/common/zar/object_processor"

#include "enterprise/common/zar/object_processor.h"

#include <utility>

#include "core/common/localized_text.h"
#include "enterprise/common/async/action_adaptor.h"
#include "enterprise/common/async/asynchronizer.h"
#include "enterprise/common/async/error.h"
#include "enterprise/common/async/job_composition.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/zar/async_report.h"
#include "enterprise/common/zar/async_report_reader.h"
#include "enterprise/common/zar/get_object_key.h"

namespace Zar::ObjectProcessingImpl {
namespace {

constexpr std::uint32_t kDescribeLine = 61;

}  // namespace

// Owned by the caller's job pointer and by its step control while a step runs.
class ObjectProcessingJob final : public Async::JobComposition<ObjectProcessingJob>,
                                  public AsyncReportReader {
 public:
  ObjectProcessingJob(const Core::EntryPoint& site, const ViewSpec& view,
                      ObjectProcessor& processor, PostOffice& postOffice,
                      const Mek::Construction::UnitFactory& factory)
      : site_(site),
        view_(view),
        processor_(processor),
        postOffice_(postOffice),
        factory_(factory) {}

  Async::Description Describe() override {
    const char16_t* text = Common::GetLocalizedText(Common::MessageKey::ZarObjectProcessingJob);
    return Async::Description(text ? Common::String(text) : Common::String(),
                              ERROR_LOCATION_AT("Describe", kDescribeLine));
  }

  void Start(Async::ActionHandler& handler) {
    Steps().Initialize(handler, nullptr, this);
    Continuation().Bind(&ObjectProcessingJob::AfterReport);
    auto report = [this](Async::ActionHandler& reportHandler) {
      std::unique_ptr<Async::ActionReader> reader =
          std::make_unique<AsyncReport>(site_, view_, *this, postOffice_, factory_);
      return Async::ExecuteSequentially(reader, reportHandler);
    };
    Async::ActionRefAdaptor<decltype(report)> reportAction(report);
    Steps().PerformStep(reportAction, &Continuation());
  }

  // The sequence runs one object's job at a time, after the previous one has completed.
  std::shared_ptr<Async::Job> ReadObject(const std::shared_ptr<const Mek::View::Unit>& object,
                                         Async::ActionHandler& handler) override {
    nothingRead_ = false;
    processed_.next = &handler;
    return processor_.Process(*object, processed_);
  }

 private:
  // Stands between the sequence and the job of one Process, reused since one runs at a
  // time. The sequence ends with the failure of the action itself, so the first failure of
  // a processor is kept here to name it as the consumer's failure.
  class ProcessedHandler final : public Async::ActionHandler {
   public:
    void Completed(const Common::Error& result) override {
      if (Async::IsFailure(result) && failure.IsSuccess()) failure = result;
      next->Completed(result);
    }
    Async::ActionHandler* next = nullptr;
    Common::Error failure;
  };

  Common::Error AfterReport(const Common::Error& previous) {
    if (Async::IsFailure(previous)) {
      if (processed_.failure.IsSuccess()) return previous;
      return ConsumerFailed(processed_.failure);
    }
    if (!nothingRead_) return Common::Success;
    auto missing = [this](Async::ActionHandler& missingHandler) {
      return processor_.ProcessMissing(missingHandler);
    };
    Async::ActionRefAdaptor<decltype(missing)> missingAction(missing);
    Steps().PerformStep(missingAction, nullptr);
    return Common::Success;
  }

  const Core::EntryPoint site_;
  const ViewSpec view_;
  ObjectProcessor& processor_;
  PostOffice& postOffice_;
  const Mek::Construction::UnitFactory& factory_;
  bool nothingRead_ = true;
  ProcessedHandler processed_;
};

}  // namespace Zar::ObjectProcessingImpl

namespace Zar {

std::shared_ptr<Async::Job> ProcessObjects(const Core::EntryPoint& site, const ViewSpec& view,
                                           PostOffice& postOffice, ObjectProcessor& processor,
                                           const Mek::Construction::UnitFactory& factory,
                                           Async::ActionHandler& handler) {
  auto job = std::make_shared<ObjectProcessingImpl::ObjectProcessingJob>(site, view, processor,
                                                                         postOffice, factory);
  job->Start(handler);
  return job;
}

std::unique_ptr<Mek::Construction::Unit> SelectWriteKey(
    const Mek::View::Unit& key, const Mek::Construction::UnitFactory& factory) {
  std::unique_ptr<Mek::Construction::Unit> pattern = Mek::Util::CopyUnit(key, factory);
  if (!Mek::Util::HasTrait(*pattern, "PrimaryKey") && !Mek::Util::HasTrait(*pattern, "ForeignKey")) {
    Mek::Util::AddNilTrait(*pattern, "PrimaryKey", factory);
  }
  Mek::Util::AddNilTrait(*pattern, "ObjectID", factory);
  return pattern;
}

namespace Detail {

std::shared_ptr<Async::Job> ProcessObjectsByKey(const Core::EntryPoint& site,
                                                const Mek::View::Unit& key,
                                                PostOffice& postOffice, ObjectProcessor& processor,
                                                const Mek::Construction::UnitFactory& factory,
                                                Async::ActionHandler& handler) {
  const ViewSpec view{SelectWriteKey(key, factory), nullptr};
  return ProcessObjects(site, view, postOffice, processor, factory, handler);
}

std::shared_ptr<Async::Job> WriteObject::Process(const Mek::View::Unit& stored,
                                                 Async::ActionHandler& handler) {
  patch_ = Mek::Util::MakePackedDiff(stored, *object_, *factory_);
  key_ = Mek::Util::CopyUnit(GetObjectKey(*object_), *factory_);
  return registry_->Update(*key_, *patch_, handler);
}

std::shared_ptr<Async::Job> WriteObject::ProcessMissing(Async::ActionHandler& handler) {
  return registry_->Register(*object_, handler);
}

std::shared_ptr<Async::Job> StartWriteObject(const Core::EntryPoint& site,
                                             const Mek::View::Unit& object,
                                             PostOffice& postOffice, ObjectRegistry& registry,
                                             const Mek::Construction::UnitFactory& factory,
                                             Async::ActionHandler& handler) {
  auto writer = std::make_shared<WriteObject>(object, registry, factory);
  const Mek::View::Unit& key = GetObjectKey(object);
  std::shared_ptr<Async::Job> job =
      ProcessObjectsByKey(site, key, postOffice, *writer, factory, handler);
  return Async::Detail::AttachLifeCycle(job, writer);
}

}  // namespace Detail
}  // namespace Zar
