// Host side: the stand-in agent's session with a loaded plug-in and its steps.
#include "host/agent/session.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "core/common/guid.h"
#include "core/common/string_utils.h"
#include "ext/include/vex/command.h"
#include "ext/include/vex/factory_addon.h"
#include "host/agent/activity_context.h"
#include "host/agent/addon_queries.h"
#include "host/agent/unit_values.h"
#include "host/mek/host_units.h"
#include "host/tracekit/test_control.h"

namespace HostAgent {
namespace {

// The command types the agent knows, by their ids.
constexpr char kCreateUpdate[] = "6595C171-8AEA-4543-B306-A5C1FF47ADB9";
constexpr char kDeleteUpdate[] = "1F8F8526-80F7-4623-B386-6DE0A39945DC";
constexpr char kRunUpdate[] = "AE17F6A8-E645-4696-912E-03FA41399658";

constexpr std::uint32_t kCancelledByHost = 0x80004004;

using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;

std::string Narrow(const Common::String& text) { return Common::Utf16ToUtf8String(text.c_str()); }

void PrintChain(const char* step, const Common::Error& result) {
  if (result.IsSuccess()) {
    std::printf("host: %s: succeeded\n", step);
    return;
  }
  std::printf("host: %s: failed\n", step);
  for (Common::Error node = result; !node.IsSuccess(); node = node.GetSubError()) {
    std::printf("host:   0x%X %s\n", node.GetCode(), Narrow(node.GetMessage()).c_str());
  }
}

bool ParseNumber(const std::string& text, std::uint64_t maximum, std::uint64_t& out) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (maximum - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// One field of an argument: where it is and how its text becomes a unit.
struct FieldSpec {
  const char* name;
  std::vector<const char*> path;
  enum class Kind { kQword, kDword, kGuid, kText } kind;
};

const std::vector<FieldSpec>& FieldsOf(const std::string& typeId) {
  using Kind = FieldSpec::Kind;
  static const std::vector<FieldSpec> create = {
      {"seq", {"ID", "SequencedID"}, Kind::kQword}, {"guid", {"ID", "ID"}, Kind::kGuid},
      {"version", {"Version"}, Kind::kText},        {"url", {"BuildUrl"}, Kind::kText},
      {"os", {"OS"}, Kind::kDword},                 {"arch", {"Arch"}, Kind::kDword},
      {"locale", {"Locale"}, Kind::kText}};
  static const std::vector<FieldSpec> remove = {{"seq", {"SequencedID"}, Kind::kQword}};
  static const std::vector<FieldSpec> none;
  if (typeId == kCreateUpdate) return create;
  if (typeId == kDeleteUpdate) return remove;
  return none;
}

UnitPtr MakeValue(FieldSpec::Kind kind, const std::string& text) {
  const Mek::Construction::UnitFactory& factory = HostMek::GetUnitFactory();
  std::uint64_t number = 0;
  switch (kind) {
    case FieldSpec::Kind::kQword:
      if (!ParseNumber(text, ~std::uint64_t{0}, number)) return nullptr;
      return factory.CreateQword(number);
    case FieldSpec::Kind::kDword:
      if (!ParseNumber(text, 0xFFFFFFFFu, number)) return nullptr;
      return factory.CreateDword(static_cast<std::uint32_t>(number));
    case FieldSpec::Kind::kGuid: {
      Common::Guid guid{};
      if (!Common::StringToGuid(guid, text.c_str())) return nullptr;
      return factory.CreateGuid(guid);
    }
    case FieldSpec::Kind::kText:
      return factory.CreateString(Common::StringFromUtf8(text.c_str()));
  }
  return nullptr;
}

// Replaces the property at `path` with `value`; the composites on the way lose their "Nil"
// marks, since they hold a value now.
bool SetField(Mek::Construction::Unit& root, const std::vector<const char*>& path, UnitPtr value) {
  const Mek::Name nil("Nil");
  Mek::Construction::Unit* unit = &root;
  for (std::size_t i = 0;; ++i) {
    unit->GetTraits().Remove(nil);
    Mek::Construction::CompositeValue* composite = Units::CompositeOf(*unit);
    if (composite == nullptr) return false;
    if (i + 1 == path.size()) {
      composite->Set(HostMek::GetUnitFactory().CreateProperty(Mek::Name(path[i]), std::move(value)));
      return true;
    }
    Mek::Construction::Unit* next = nullptr;
    auto take = [&next](Mek::Construction::Property& property) {
      next = &property.GetValue();
      return true;
    };
    auto processor = Mek::MakeItemProcessor<Mek::Construction::Property>(take);
    composite->Find(Mek::Name(path[i]), processor);
    if (next == nullptr) return false;
    unit = next;
  }
}

}  // namespace

Session::Session(Core::LoadAddonsFunction loadAddons, int traceLevel) : traceLevel_(traceLevel) {
  try {
    loadAddons(registrar_);
    loaded_ = true;
  } catch (const Common::Error& error) {
    PrintChain("LoadAddons", error);
  } catch (...) {
    std::printf("host: LoadAddons failed with an exception of another type\n");
  }
  for (const auto& addon : registrar_.GetKept()) addon->Initialize({nullptr, traceLevel_});
  PrintJournal();
}

Session::~Session() {
  JoinBackground();
  // The factories are the addons', which go with the registrar.
  factories_.clear();
}

StepStatus Session::JoinBackground() {
  StepStatus first = StepStatus::kPassed;
  for (std::future<StepStatus>& step : background_) {
    const StepStatus status = step.get();
    if (first == StepStatus::kPassed) first = status;
  }
  background_.clear();
  return first;
}

StepStatus Session::StartCommand(const char* name, const std::string& typeId,
                                 std::map<std::string, std::string> fields,
                                 std::uint32_t cancelAfterMs) {
  const auto after = fields.find("after");
  if (after == fields.end()) return RunCommand(name, typeId, fields, cancelAfterMs);
  std::uint64_t delay = 0;
  if (!ParseNumber(after->second, 0xFFFFFFFFu, delay)) {
    std::printf("host: %s: after takes a number of milliseconds\n", name);
    return StepStatus::kBadStep;
  }
  fields.erase(after);
  background_.push_back(std::async(std::launch::async, [=, this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return RunCommand(name, typeId, fields, cancelAfterMs);
  }));
  return StepStatus::kPassed;
}

StepStatus Session::RunStep(const std::vector<std::string>& step) {
  if (step.empty()) return StepStatus::kBadStep;
  const std::string& name = step[0];
  std::map<std::string, std::string> fields;
  for (std::size_t i = 1; i < step.size(); ++i) {
    const std::size_t equals = step[i].find('=');
    if (equals == std::string::npos || equals == 0) {
      std::printf("host: %s: \"%s\" is no field=value\n", name.c_str(), step[i].c_str());
      return StepStatus::kBadStep;
    }
    fields[step[i].substr(0, equals)] = step[i].substr(equals + 1);
  }
  const auto noFields = [&] {
    if (fields.empty()) return true;
    std::printf("host: %s takes no fields\n", name.c_str());
    return false;
  };
  if (name == "list") return noFields() ? List() : StepStatus::kBadStep;
  if (name == "dump") return noFields() ? Dump() : StepStatus::kBadStep;
  if (name == "create") {
    fields.try_emplace("os", "1");
    fields.try_emplace("arch", "1");
    return StartCommand("create", kCreateUpdate, fields, 0);
  }
  if (name == "delete") return StartCommand("delete", kDeleteUpdate, fields, 0);
  if (name == "run") {
    std::uint64_t cancelAfter = 0;
    const auto found = fields.find("cancel-after");
    if (found != fields.end()) {
      if (!ParseNumber(found->second, 0xFFFFFFFFu, cancelAfter) || cancelAfter == 0) {
        std::printf("host: run: cancel-after takes a number of milliseconds\n");
        return StepStatus::kBadStep;
      }
      fields.erase(found);
    }
    return StartCommand("run", kRunUpdate, fields, static_cast<std::uint32_t>(cancelAfter));
  }
  std::printf("host: unknown step \"%s\"\n", name.c_str());
  return StepStatus::kBadStep;
}

StepStatus Session::List() {
  if (!loaded_) return StepStatus::kHostFailed;
  std::size_t types = 0;
  std::size_t factories = 0;
  for (const HostAgent::OfferedAddon& offered : registrar_.GetOffered()) {
    std::printf("host: the plug-in offers the addon \"%s\"%s\n", offered.name.c_str(),
                offered.kept ? "" : ", left");
  }
  for (const auto& addon : registrar_.GetKept()) {
    // The query releases a factory it got; a later command step gets a new one.
    {
      const std::lock_guard lock(factoriesMutex_);
      factories_.clear();
    }
    for (const std::string& line : QueryAddon(*addon, &services_, traceLevel_)) {
      types += line.rfind("declares the type ", 0) == 0;
      factories += line.rfind("factory: type ", 0) == 0;
      std::printf("host:   %s: %s\n", addon->GetName().c_str(), line.c_str());
    }
  }
  std::printf("host: %zu addons, %zu types, %zu factories\n", registrar_.GetKept().size(), types,
              factories);
  PrintJournal();
  return StepStatus::kPassed;
}

StepStatus Session::RunCommand(const char* name, const std::string& typeId,
                               const std::map<std::string, std::string>& fields,
                               std::uint32_t cancelAfterMs) {
  if (!loaded_) return StepStatus::kHostFailed;
  Vex::CommandFactory* factory = FindFactory(typeId);
  if (factory == nullptr) {
    std::printf("host: %s: the plug-in offers no factory of %s\n", name, typeId.c_str());
    return StepStatus::kHostFailed;
  }

  std::shared_ptr<Mek::View::Unit> defaults;
  try {
    defaults = factory->CreateDefaultArgument();
  } catch (const Common::Error& error) {
    PrintChain(name, error);
    PrintJournal();
    return StepStatus::kCommandFailed;
  }
  if (defaults == nullptr) {
    std::printf("host: %s: the factory gives no default argument\n", name);
    return StepStatus::kHostFailed;
  }
  UnitPtr argument = HostMek::CopyUnit(*defaults);
  for (const auto& [field, text] : fields) {
    const FieldSpec* spec = nullptr;
    for (const FieldSpec& candidate : FieldsOf(typeId)) {
      if (field == candidate.name) spec = &candidate;
    }
    UnitPtr value = spec != nullptr ? MakeValue(spec->kind, text) : nullptr;
    if (value == nullptr || !SetField(*argument, spec->path, std::move(value))) {
      std::printf("host: %s: cannot set %s=%s\n", name, field.c_str(), text.c_str());
      return StepStatus::kBadStep;
    }
  }

  std::unique_ptr<Vex::Command> command;
  if (const Common::Error created = factory->CreateCommand(*argument, command); !created.IsSuccess()) {
    PrintChain(name, created);
    PrintJournal();
    return StepStatus::kCommandFailed;
  }
  ActivityContext context(&services_);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread canceller;
  if (cancelAfterMs != 0) {
    canceller = std::thread([&] {
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, std::chrono::milliseconds(cancelAfterMs), [&] { return done; })) {
        return;
      }
      lock.unlock();
      std::printf("host: %s: cancelling the activity after %u ms\n", name, cancelAfterMs);
      context.CancelActivity(Common::Error(kCancelledByHost, u"cancelled by the host", 0, "host",
                                           "CancelActivity", 0));
    });
  }
  const Common::Error result = command->Execute(context);
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  if (canceller.joinable()) canceller.join();
  PrintChain(name, result);
  PrintJournal();
  return result.IsSuccess() ? StepStatus::kPassed : StepStatus::kCommandFailed;
}

Vex::CommandFactory* Session::FindFactory(const std::string& typeId) {
  const std::lock_guard lock(factoriesMutex_);
  Vex::CommandFactory*& factory = factories_[typeId];
  for (const auto& addon : registrar_.GetKept()) {
    if (factory != nullptr) break;
    auto* factoryAddon =
        static_cast<Vex::FactoryAddon*>(const_cast<void*>(addon->Cast("PN3Vex12FactoryAddonE")));
    Vex::CommandFactory* candidate = nullptr;
    if (factoryAddon == nullptr || !factoryAddon->GetFactory(&services_, candidate).IsSuccess() ||
        candidate == nullptr) {
      continue;
    }
    if (Common::GuidToString(candidate->GetTypeId()) == typeId) factory = candidate;
  }
  return factory;
}

StepStatus Session::Dump() {
  std::istringstream lines(services_.GetObjectStore().Dump());
  for (std::string line; std::getline(lines, line);) std::printf("host: store: %s\n", line.c_str());
  return StepStatus::kPassed;
}

void Session::PrintJournal() {
  const HostTest::TraceKit::Journal journal = HostTest::TraceKit::Take();
  for (const auto& record : journal.records) {
    std::string text = "host: trace: level " + std::to_string(record.level);
    char code[32];
    std::snprintf(code, sizeof code, " 0x%X", (std::uint32_t{record.facility} << 16) | record.code);
    text += code;
    if (!record.text.empty()) text += " " + Narrow(Common::String(record.text));
    for (const auto& field : record.fields) text += " " + field.name + "=" + field.text;
    for (const auto& node : record.errorChain) {
      std::snprintf(code, sizeof code, " [0x%X]", node.code);
      text += code;
    }
    std::printf("%s\n", text.c_str());
  }
  for (const auto& line : journal.lines) std::printf("host: log: %s\n", line.text.c_str());
  std::fflush(stdout);
}

}  // namespace HostAgent
