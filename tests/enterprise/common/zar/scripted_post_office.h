// A post office for tests of readers: reports a fixed list of objects, inline or on a thread.
// Also the small objects those tests report.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "ext/include/zar/post_office.h"

namespace ZarTest {

enum class Completion { kInline, kWorker };

// Test-name suffixes; the worker cases are labelled to run under ThreadSanitizer too.
struct CompletionName {
  template <typename Info>
  std::string operator()(const Info& param) const {
    return param.param == Completion::kInline ? "Inline" : "Worker";
  }
};

// A composite {name: dword value}.
inline std::shared_ptr<const Mek::View::Unit> DwordObject(const Mek::Name& name,
                                                         std::uint32_t value) {
  return Mek::Util::MakeUnitBuilder(*Mek::GetInMemoryUnitFactory())
      .Composite()
      .Property(name)
      .DWord(value)
      .End()
      .End()
      .GetUnit();
}

// Each Report hands the objects to the reader one at a time, then completes with `result`;
// on a thread of its own in the worker mode, joined when the post office ends.
class ScriptedPostOffice final : public Zar::PostOffice {
 public:
  explicit ScriptedPostOffice(Completion completion) : completion_(completion) {}
  ~ScriptedPostOffice() override {
    for (std::thread& thread : threads_) thread.join();
  }

  std::shared_ptr<Async::Job> ReportSince(Core::EntryPoint, const Zar::ViewSpec&,
                                          const std::shared_ptr<Zar::ReportReader>&, std::uint64_t,
                                          Async::ActionHandler& handler) override {
    handler.Completed(Common::Error(0x80004001, "not scripted", 0, "test", "ReportSince", 0));
    return nullptr;
  }

  std::shared_ptr<Async::Job> Report(Core::EntryPoint, const Zar::ViewSpec& view,
                                     const std::shared_ptr<Zar::ReportReader>& reader,
                                     Async::ActionHandler& handler) override {
    views.push_back(view);
    auto job = std::make_shared<IdleJob>();
    auto run = [objects = objects, result = result, reader, &handler] {
      for (const auto& object : objects) reader->ReadObject(*object);
      handler.Completed(result);
    };
    if (completion_ == Completion::kInline) {
      run();
    } else {
      threads_.emplace_back(run);
    }
    return job;
  }

  std::vector<std::shared_ptr<const Mek::View::Unit>> objects;
  Common::Error result;
  // The view of every report asked for, in order.
  std::vector<Zar::ViewSpec> views;

 private:
  class IdleJob final : public Async::BaseJob {
   public:
    void Cancel() override {}
  };

  const Completion completion_;
  std::vector<std::thread> threads_;
};

}  // namespace ZarTest
