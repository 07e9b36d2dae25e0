// A post office and an object registry for tests of the store client, completing inline or
// on threads of their own, and the small objects those tests store.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enterprise/common/async/base_job.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "ext/include/zar/object_registry.h"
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

// A record of the type "Test::Record" whose "ID" composite is its key.
inline std::shared_ptr<const Mek::View::Unit> Record(std::uint64_t id, const char16_t* version) {
  return Mek::Util::MakeUnitBuilder(*Mek::GetInMemoryUnitFactory())
      .Composite()
      .Trait("Is")
      .String(u"Test::Record")
      .End()
      .Property("ID")
      .Composite()
      .Trait("PrimaryKey")
      .Nil()
      .End()
      .Property("SequencedID")
      .QWord(id)
      .End()
      .End()
      .Property("Version")
      .String(Common::String(version))
      .End()
      .End()
      .GetUnit();
}

// The pattern that selects every Record.
inline std::shared_ptr<const Mek::View::Unit> RecordPattern() {
  return Mek::Util::MakeUnitBuilder(*Mek::GetInMemoryUnitFactory())
      .Composite()
      .Trait("Is")
      .String(u"Test::Record")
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
    readers_.push_back(reader);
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

  // As a host that keeps its reference to a report's reader and breaks its contract: hands
  // `object` to the reader of every report asked for so far, after their completion.
  void ReadLate(const Mek::View::Unit& object) {
    for (const auto& reader : readers_) reader->ReadObject(object);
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
  std::vector<std::shared_ptr<Zar::ReportReader>> readers_;
};

// Logs every call with its inputs; each completes with `result`, on a thread of its own in
// the worker mode. The log shows whether a call came before the previous one completed.
class ScriptedRegistry final : public Zar::ObjectRegistry {
 public:
  struct Call {
    std::string kind;
    std::shared_ptr<const Mek::View::Unit> key, patch, object;
    bool previousCompleted;
  };

  explicit ScriptedRegistry(Completion completion) : completion_(completion) {}
  ~ScriptedRegistry() override {
    for (std::thread& thread : threads_) thread.join();
  }

  std::shared_ptr<Async::Job> Register(const Mek::View::Unit& object,
                                       Async::ActionHandler& handler) override {
    return Arrive({"Register", nullptr, nullptr, Copy(object), false}, handler);
  }
  std::shared_ptr<Async::Job> Unregister(const Mek::View::Unit& key,
                                         Async::ActionHandler& handler) override {
    return Arrive({"Unregister", Copy(key), nullptr, nullptr, false}, handler);
  }
  std::shared_ptr<Async::Job> Update(const Mek::View::Unit& key, const Mek::View::Unit& patch,
                                     Async::ActionHandler& handler) override {
    return Arrive({"Update", Copy(key), Copy(patch), nullptr, false}, handler);
  }

  std::vector<Call> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  Common::Error result;

 private:
  static std::shared_ptr<const Mek::View::Unit> Copy(const Mek::View::Unit& unit) {
    return Mek::Util::CopyUnit(unit, *Mek::GetInMemoryUnitFactory());
  }

  std::shared_ptr<Async::Job> Arrive(Call call, Async::ActionHandler& handler) {
    {
      std::lock_guard lock(mutex_);
      call.previousCompleted = completed_ == calls_.size();
      calls_.push_back(std::move(call));
    }
    auto complete = [this, &handler, outcome = result] {
      {
        std::lock_guard lock(mutex_);
        ++completed_;
      }
      handler.Completed(outcome);
    };
    if (completion_ == Completion::kInline) {
      complete();
    } else {
      threads_.emplace_back(complete);
    }
    return nullptr;
  }

  const Completion completion_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::size_t completed_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace ZarTest
