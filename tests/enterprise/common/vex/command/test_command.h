// A configurable command, the host stand-ins it runs against, and a sink of traced errors.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "core/common/trace.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/plain_object.h"
#include "enterprise/common/vex/command/typified_command.h"
#include "host/agent/activity_context.h"
#include "host/agent/component_registry.h"

namespace VexTest {

struct TestArgument : Mek::BaseObject {
  using BaseObject::BaseObject;
};

// {6B1E4C2A-0D3F-4A5B-9C8D-7E6F5A4B3C2D}
inline const Common::Guid kTypeId = [] {
  Common::Guid id{};
  Common::StringToGuid(id, "6B1E4C2A-0D3F-4A5B-9C8D-7E6F5A4B3C2D");
  return id;
}();
inline constexpr char kTypeIdText[] = "6B1E4C2A-0D3F-4A5B-9C8D-7E6F5A4B3C2D";

// Every hook does what its member says; by default it has no specific, links or locks and
// its work succeeds.
class TestCommand : public Vex::TypifiedCommand<TestArgument, void> {
 public:
  Common::String GetName() override { return u"TestCommand"; }
  Common::Guid GetTypeId() override { return kTypeId; }
  Common::String GetDescription() override { return description; }
  bool IsBusiness() override { return business; }
  std::shared_ptr<const Mek::View::Unit> GetSpecific() override {
    return specific ? specific() : PublicCommand::GetSpecific();
  }
  std::shared_ptr<const Mek::View::Unit> GetInfoSpecific() override { return infoSpecific; }
  void DefineLinks(Runtime::LinkDefinition& links) override {
    if (defineLinks) defineLinks(links);
  }
  void CollectLocks(Vex::LockList& locks) override {
    for (const auto& name : lockNames) locks.Add({name, u"details of " + name});
  }
  void OnArgumentSet(const Mek::Construction::Unit& argument) override {
    ++argumentsSet;
    ArgumentHolderCommand::OnArgumentSet(argument);
  }
  void RunLogic() override {
    ++runs;
    if (runLogic) runLogic();
  }
  void OnCancel() override { ++cancels; }

  using CommandBase::AddCancellable;

  Common::String description = u"the test command";
  bool business = true;
  std::function<std::shared_ptr<const Mek::View::Unit>()> specific;
  std::shared_ptr<const Mek::View::Unit> infoSpecific;
  std::function<void(Runtime::LinkDefinition&)> defineLinks;
  std::vector<Common::String> lockNames;
  std::function<void()> runLogic;
  int argumentsSet = 0;
  int runs = 0;
  std::atomic<int> cancels{0};
};

// A traced error with its level.
struct TracedError {
  std::int32_t level;
  Common::Error error;
};

// Keeps every traced error, whatever the threshold, while it lives.
class ErrorTraceSink final : public Common::TraceLogic {
 public:
  ErrorTraceSink() { Common::RegisterTraceLogic(this); }
  ~ErrorTraceSink() override { Common::UnregisterTraceLogic(this); }

  void Trace(std::int32_t, std::uint16_t, std::uint16_t, const char16_t*) override {}
  void Trace(void*, std::int32_t, std::uint16_t, std::uint16_t, const char16_t*) override {}
  void TraceFields(std::int32_t, std::uint16_t, std::uint16_t, const char16_t*,
                   const Common::TraceField*, std::uint32_t) override {}
  void TraceFields(void*, std::int32_t, std::uint16_t, std::uint16_t, const char16_t*,
                   const Common::TraceField*, std::uint32_t) override {}
  void TraceError(std::int32_t level, const Common::Error& error) override {
    std::lock_guard lock(mutex_);
    errors_.push_back({level, error});
  }
  void TraceError(void*, std::int32_t level, const Common::Error& error) override {
    TraceError(level, error);
  }
  bool WantsAllLevels() override { return true; }

  std::vector<TracedError> Errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::vector<TracedError> errors_;
};

// The stand-in host of one run: its registry with the lock manager and connectivity
// provider, and an activity context over it.
struct TestHost {
  HostAgent::ComponentRegistry registry;
  HostAgent::ActivityContext context{&registry};
};

// The codes of an error's chain, head first.
inline std::vector<std::uint32_t> ChainOf(const Common::Error& error) {
  std::vector<std::uint32_t> codes;
  for (Common::Error node = error; !node.IsSuccess(); node = node.GetSubError()) {
    codes.push_back(node.GetCode());
  }
  return codes;
}

}  // namespace VexTest
