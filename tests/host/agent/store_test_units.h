// Helpers of the object store's tests: records, patterns, options, readers and handlers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/async/action.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "ext/include/zar/report_reader.h"

namespace HostAgent::StoreTest {

using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;
using SharedUnit = std::shared_ptr<const Mek::View::Unit>;

inline const Mek::Construction::UnitFactory& InMemory() { return *Mek::GetInMemoryUnitFactory(); }
inline Mek::Util::FluentUnitBuilder Build() { return Mek::Util::MakeUnitBuilder(InMemory()); }

inline constexpr Common::Guid kKeyGuid{0x1234, 0, 0, {}};

// Adds the fields of a record's key to the open composite.
inline Mek::Util::FluentUnitBuilder KeyFields(Mek::Util::FluentUnitBuilder builder,
                                              std::uint64_t sequenced) {
  return builder.Property("SequencedID").QWord(sequenced).End().Property("ID").Guid(kKeyGuid).End();
}

// Opens a key composite marked "PrimaryKey" and fills it.
inline Mek::Util::FluentUnitBuilder MarkedKey(Mek::Util::FluentUnitBuilder builder,
                                              std::uint64_t sequenced) {
  return KeyFields(builder.Composite().Trait("PrimaryKey").Nil().End(), sequenced);
}

// A record shaped like a stored update: "Is", the "ID" key marked "PrimaryKey", "Version" and
// "OS".
inline UnitPtr MakeRecord(std::uint64_t sequenced, const char16_t* version, std::uint32_t os = 1,
                          const char16_t* type = u"AutoUpdate::Dto::Update") {
  const auto record = Build().Composite().Trait("Is").String(type).End();
  return MarkedKey(record.Property("ID"), sequenced)
      .End()
      .Property("Version")
      .String(version)
      .End()
      .Property("OS")
      .DWord(os)
      .End()
      .End()
      .GetUnit();
}

// The key itself, as Update and Unregister take it.
inline UnitPtr MakeKey(std::uint64_t sequenced) {
  return MarkedKey(Build(), sequenced).End().GetUnit();
}

// The write pattern of a record's key: the key marked "ObjectID".
inline UnitPtr MakeKeyPattern(std::uint64_t sequenced) {
  return MarkedKey(Build(), sequenced).Trait("ObjectID").Nil().End().End().GetUnit();
}

inline SharedUnit Share(UnitPtr unit) { return SharedUnit(std::move(unit)); }

// Reads deep copies of the reported objects; `onRead` runs after each copy is kept.
class CollectingReader final : public Zar::ReportReader {
 public:
  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override {
    {
      std::lock_guard lock(mutex_);
      addresses_.push_back(&object);
      objects_.push_back(Mek::Util::CopyUnit(object, InMemory()));
    }
    if (onRead) onRead(object);
  }
  std::vector<SharedUnit> Objects() const {
    std::lock_guard lock(mutex_);
    return objects_;
  }
  std::vector<const Mek::View::Unit*> Addresses() const {
    std::lock_guard lock(mutex_);
    return addresses_;
  }

  std::function<void(const Mek::View::Unit&)> onRead;

 private:
  mutable std::mutex mutex_;
  std::vector<SharedUnit> objects_;
  std::vector<const Mek::View::Unit*> addresses_;
};

// Records every completion, its result and thread; Wait blocks until the first.
class RecordingHandler final : public Async::ActionHandler {
 public:
  void Completed(const Common::Error& result) override {
    // Notifies under the lock: the woken test may destroy this handler as soon as Wait
    // returns, which it cannot do before the lock is released.
    std::lock_guard lock(mutex_);
    ++count_;
    result_ = result;
    thread_ = std::this_thread::get_id();
    done_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(60), [this] { return count_ > 0; });
  }
  int Count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::uint32_t Code() const {
    std::lock_guard lock(mutex_);
    return result_.GetCode();
  }
  Common::Error Result() const {
    std::lock_guard lock(mutex_);
    return result_;
  }
  std::thread::id Thread() const {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable done_;
  int count_ = 0;
  Common::Error result_;
  std::thread::id thread_;
};

}  // namespace HostAgent::StoreTest
