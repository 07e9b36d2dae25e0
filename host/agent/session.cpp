// Host side: the stand-in agent's session with a loaded plug-in and its steps.
#include "host/agent/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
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

namespace HostAgent {
namespace {

// The command types the agent knows, by their ids.
constexpr char kCreateUpdate[] = "6595C171-8AEA-4543-B306-A5C1FF47ADB9";
constexpr char kDeleteUpdate[] = "1F8F8526-80F7-4623-B386-6DE0A39945DC";
constexpr char kRunUpdate[] = "AE17F6A8-E645-4696-912E-03FA41399658";

constexpr std::uint32_t kCancelledByHost = 0x80004004;

constexpr char kGuidForm[] =
    "written as 8-4-4-4-12 hexadecimal digits such as 1D3C2B4A-5E6F-4789-8ABC-DEF012345678";

constinit std::atomic<Detail::StepHook> g_stepHook{nullptr};

void TellHook(Detail::StepEvent::Point point, std::size_t step, bool foregroundEnded) {
  if (const Detail::StepHook hook = g_stepHook.load(std::memory_order_acquire); hook != nullptr) {
    hook({point, step, foregroundEnded});
  }
}

using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;

std::string Narrow(const Common::String& text) { return Common::Utf16ToUtf8String(text.c_str()); }

bool ParseNumber(const std::string& text, std::uint64_t maximum, std::uint64_t& out) {
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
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

// One field of a step: where it goes in the argument (nowhere when the path is empty), how
// its text becomes a unit, and whether the step needs it.
struct FieldSpec {
  const char* name;
  std::vector<const char*> path;
  // kFifo: the path of a named pipe that exists.
  enum class Kind { kQword, kDword, kGuid, kText, kFifo } kind;
  bool required = false;
};

// A step: its command type (empty for the host's own steps) and its fields.
struct StepSpec {
  const char* name;
  const char* typeId;
  std::vector<FieldSpec> fields;
};

const std::vector<StepSpec>& Steps() {
  using Kind = FieldSpec::Kind;
  const FieldSpec after{"after", {}, Kind::kDword};
  const FieldSpec afterLog{"after-log", {}, Kind::kText};
  static const std::vector<StepSpec> steps = {
      {"list", "", {}},
      {"create",
       kCreateUpdate,
       {{"seq", {"ID", "SequencedID"}, Kind::kQword, true},
        {"guid", {"ID", "ID"}, Kind::kGuid, true},
        {"version", {"Version"}, Kind::kText, true},
        {"url", {"BuildUrl"}, Kind::kText, true},
        {"os", {"OS"}, Kind::kDword},
        {"arch", {"Arch"}, Kind::kDword},
        {"locale", {"Locale"}, Kind::kText},
        after,
        afterLog}},
      {"delete", kDeleteUpdate, {{"seq", {"SequencedID"}, Kind::kQword, true}, after, afterLog}},
      {"run",
       kRunUpdate,
       {{"cancel-after", {}, Kind::kDword},
        {"cancel-on", {}, Kind::kFifo},
        {"cancel-on-log", {}, Kind::kText},
        after,
        afterLog}},
      {"dump", "", {}},
  };
  return steps;
}

const StepSpec* FindStep(const std::string& name) {
  for (const StepSpec& step : Steps()) {
    if (name == step.name) return &step;
  }
  return nullptr;
}

const FieldSpec* FindField(const StepSpec& step, const std::string& name) {
  for (const FieldSpec& field : step.fields) {
    if (name == field.name) return &field;
  }
  return nullptr;
}

constexpr char kNotAPipe[] = "not a named pipe (mkfifo makes one)";

// Why `path` cannot be watched as a named pipe; empty when it can.
std::string FifoFault(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  // Anything else would be readable at once.
  if (!S_ISFIFO(status.st_mode)) return kNotAPipe;
  return {};
}

std::string NumberFault(const std::string& given, const std::string& text, std::uint64_t maximum) {
  std::uint64_t number = 0;
  if (ParseNumber(text, maximum, number)) return {};
  return "cannot read " + given + ": a decimal number from 0 to " + std::to_string(maximum) +
         " is wanted";
}

// What is wrong with `text` as the value of `field`, saying what is wanted; empty when it
// reads.
std::string FieldFault(const FieldSpec& field, const std::string& text) {
  const std::string given = std::string(field.name) + "=" + text;
  Common::Guid guid{};
  switch (field.kind) {
    case FieldSpec::Kind::kQword:
      return NumberFault(given, text, ~std::uint64_t{0});
    case FieldSpec::Kind::kDword:
      return NumberFault(given, text, 0xFFFFFFFFu);
    case FieldSpec::Kind::kGuid:
      if (Common::StringToGuid(guid, text.c_str())) return {};
      return "cannot read " + given + ": a GUID is wanted, " + kGuidForm;
    case FieldSpec::Kind::kText:
      return {};
    case FieldSpec::Kind::kFifo:
      if (const std::string fault = FifoFault(text); !fault.empty()) {
        return "cannot watch " + given + ": " + fault;
      }
      return {};
  }
  return "cannot read " + given;
}

// Watches a named pipe on a thread of its own until something is written to it or its writer
// closes it, and then calls `signalled`; the watch ends with the object at the latest.
class PipeWatch {
 public:
  PipeWatch() = default;
  ~PipeWatch() {
    if (watcher_.joinable()) {
      const std::uint64_t one = 1;
      if (write(stop_, &one, sizeof one) < 0) std::perror("host: write to the eventfd");
      watcher_.join();
    }
    if (stop_ >= 0) close(stop_);
    if (pipe_ >= 0) close(pipe_);
  }
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;

  // Empty when the watch runs, else why it cannot.
  std::string Start(const std::string& path, std::function<void()> signalled) {
    // Not blocking: the open of a pipe for reading would wait for its writer.
    pipe_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe_ < 0) return std::strerror(errno);
    // Checked before the plug-in loaded; the name may have been given to another file since.
    struct stat status {};
    if (fstat(pipe_, &status) != 0 || !S_ISFIFO(status.st_mode)) return kNotAPipe;
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (stop_ < 0) return std::strerror(errno);
    watcher_ = std::thread([this, signalled = std::move(signalled)] {
      pollfd watched[] = {{pipe_, POLLIN, 0}, {stop_, POLLIN, 0}};
      int ready = 0;
      do {
        ready = poll(watched, 2, -1);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0 && watched[1].revents == 0 && watched[0].revents != 0) signalled();
    });
    return {};
  }

 private:
  int pipe_ = -1;
  int stop_ = -1;
  std::thread watcher_;
};

// The number of the background step that the calling thread runs; 0 in the foreground.
thread_local std::size_t t_backgroundStep = 0;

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
    case FieldSpec::Kind::kFifo:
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
      composite->Set(
          HostMek::GetUnitFactory().CreateProperty(Mek::Name(path[i]), std::move(value)));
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

void Detail::SetStepHookForTesting(StepHook hook) noexcept {
  g_stepHook.store(hook, std::memory_order_release);
}

std::string DescribeStep(const std::vector<std::string>& step) {
  std::string words;
  for (const std::string& word : step) {
    words += ' ';
    const std::size_t scheme = word.rfind("url=", 0) == 0 ? word.find("://") : std::string::npos;
    // The last '@' ends the user information, whatever characters the password holds.
    const std::size_t at = scheme == std::string::npos ? scheme : word.rfind('@');
    if (at == std::string::npos || at < scheme) {
      words += word;
    } else {
      words.append(word, 0, scheme + 3).append("\u2026").append(word, at, std::string::npos);
    }
  }
  return words;
}

std::vector<std::string> CheckStep(const std::vector<std::string>& step) {
  if (step.empty()) return {"no step"};
  const StepSpec* spec = FindStep(step[0]);
  if (spec == nullptr) return {"unknown step \"" + step[0] + "\" (see --help)"};
  const std::string name = spec->name;
  // Every fault of the step is named, not only the first.
  std::vector<std::string> faults;
  std::vector<std::string> given;
  for (std::size_t i = 1; i < step.size(); ++i) {
    const std::size_t equals = step[i].find('=');
    const std::string field = equals == std::string::npos ? "" : step[i].substr(0, equals);
    const FieldSpec* fieldSpec = FindField(*spec, field);
    if (field.empty()) {
      faults.push_back(name + ": \"" + step[i] + "\" is no field=value");
    } else if (fieldSpec == nullptr) {
      faults.push_back(name + ": no field " + field + "= (see --help)");
    } else if (std::find(given.begin(), given.end(), field) != given.end()) {
      faults.push_back(name + ": " + field + "= is given twice");
    } else if (const std::string fault = FieldFault(*fieldSpec, step[i].substr(equals + 1));
               !fault.empty()) {
      faults.push_back(name + ": " + fault);
    }
    given.push_back(field);
  }
  std::string missing;
  for (const FieldSpec& field : spec->fields) {
    if (field.required && std::find(given.begin(), given.end(), field.name) == given.end()) {
      missing += std::string(missing.empty() ? "" : ", ") + field.name + "=";
    }
  }
  if (!missing.empty()) faults.push_back(name + ": missing " + missing);
  return faults;
}

Session::Session(Core::LoadAddonsFunction loadAddons, int traceLevel) : traceLevel_(traceLevel) {
  HostTest::TraceKit::SetListener(&Session::OnJournalEntry, this);
  // What came before, while the plug-in was loaded and initialized itself.
  const HostTest::TraceKit::Journal before = HostTest::TraceKit::Take();
  for (const auto& record : before.records) OnJournalEntry(this, &record, nullptr);
  for (const auto& line : before.lines) OnJournalEntry(this, nullptr, &line);
  try {
    loadAddons(registrar_);
    loaded_ = true;
  } catch (const Common::Error& error) {
    PrintChain("LoadAddons", error);
  } catch (...) {
    Say("LoadAddons failed with an exception of another type");
  }
  for (const auto& addon : registrar_.GetKept()) addon->Initialize({nullptr, traceLevel_});
}

Session::~Session() {
  JoinBackground();
  // The factories are the addons', which go with the registrar.
  factories_.clear();
  // The plug-in stays loaded and may log on; nothing of this session may see it.
  HostTest::TraceKit::SetListener(nullptr, nullptr);
}

void Session::SayLocked(const char* format, std::va_list args) {
  const std::size_t step = t_backgroundStep != 0 ? t_backgroundStep : foregroundStep_.load();
  if (step != headingStep_) {
    std::printf("host: step %zu: (continued)\n", step);
    headingStep_ = step;
  }
  std::string line = "host: ";
  std::va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    line += text;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Session::Say(const char* format, ...) {
  const std::lock_guard lock(printMutex_);
  std::va_list args;
  va_start(args, format);
  SayLocked(format, args);
  va_end(args);
}

void Session::OnJournalEntry(void* session, const HostTest::TraceKit::TraceRecord* record,
                             const HostTest::TraceKit::LogLine* line) {
  auto& self = *static_cast<Session*>(session);
  if (line != nullptr) {
    // Printed before the steps that wait for it go on, so that their lines come after it.
    self.Say("log: %s", line->text.c_str());
    {
      const std::lock_guard lock(self.eventsMutex_);
      self.logged_.push_back(line->text);
    }
    self.eventsChanged_.notify_all();
    return;
  }
  // Appended piece by piece: GCC 12 at -O3 takes `" " + string` for an overlapping copy.
  std::string text = "trace: level ";
  text += std::to_string(record->level);
  char code[32];
  std::snprintf(code, sizeof code, " 0x%X", (std::uint32_t{record->facility} << 16) | record->code);
  text += code;
  if (!record->text.empty()) text.append(" ").append(Narrow(Common::String(record->text)));
  for (const auto& field : record->fields) {
    text.append(" ").append(field.name).append("=").append(field.text);
  }
  for (const auto& node : record->errorChain) {
    std::snprintf(code, sizeof code, " [0x%X]", node.code);
    text += code;
  }
  self.Say("%s", text.c_str());
}

void Session::PrintChain(const char* step, const Common::Error& result) {
  if (result.IsSuccess()) return Say("%s: succeeded", step);
  const std::lock_guard lock(printMutex_);
  auto sayLocked = [this](const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    SayLocked(format, args);
    va_end(args);
  };
  sayLocked("%s: failed", step);
  for (Common::Error node = result; !node.IsSuccess(); node = node.GetSubError()) {
    sayLocked("  0x%X %s", node.GetCode(), Narrow(node.GetMessage()).c_str());
  }
}

StepStatus Session::JoinBackground() {
  {
    const std::lock_guard lock(eventsMutex_);
    foregroundEnded_ = true;
  }
  eventsChanged_.notify_all();
  StepStatus first = StepStatus::kPassed;
  for (std::future<StepStatus>& step : background_) {
    const StepStatus status = step.get();
    if (first == StepStatus::kPassed) first = status;
  }
  background_.clear();
  return first;
}

bool Session::LoggedSince(const std::string& text, std::size_t since) const {
  for (std::size_t i = since; i < logged_.size(); ++i) {
    if (logged_[i].find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t Session::LoggedCount() {
  const std::lock_guard lock(eventsMutex_);
  return logged_.size();
}

bool Session::WaitForLine(std::unique_lock<std::mutex>& lock, const std::string& text,
                          std::size_t since) {
  eventsChanged_.wait(lock, [&] {
    if (LoggedSince(text, since)) return true;
    TellHook(Detail::StepEvent::Point::kNoLineYet, t_backgroundStep, foregroundEnded_);
    return foregroundEnded_ && busySteps_ == 0;
  });
  return LoggedSince(text, since);
}

Session::BusyStep::BusyStep(Session& session) : session_(&session) {
  const std::lock_guard lock(session_->eventsMutex_);
  ++session_->busySteps_;
}

Session::BusyStep::BusyStep(BusyStep&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)), counted_(other.counted_) {}

Session::BusyStep::~BusyStep() {
  if (session_ == nullptr) return;
  {
    const std::lock_guard lock(session_->eventsMutex_);
    if (!counted_) return;
    --session_->busySteps_;
  }
  session_->eventsChanged_.notify_all();
}

void Session::BusyStep::Pause() noexcept {
  counted_ = false;
  --session_->busySteps_;
  session_->eventsChanged_.notify_all();
}

void Session::BusyStep::Resume() noexcept {
  counted_ = true;
  ++session_->busySteps_;
}

StepStatus Session::StartCommand(std::size_t number, const char* name, const std::string& typeId,
                                 std::map<std::string, std::string> fields, CancelWhen cancel) {
  const auto after = fields.find("after");
  const auto afterLog = fields.find("after-log");
  if (after == fields.end() && afterLog == fields.end()) {
    return RunCommand(name, typeId, fields, cancel);
  }
  std::uint64_t delay = 0;
  if (after != fields.end()) {
    ParseNumber(after->second, 0xFFFFFFFFu, delay);
    fields.erase(after);
  }
  std::optional<std::string> line;
  if (afterLog != fields.end()) {
    line = afterLog->second;
    fields.erase(afterLog);
  }
  const std::size_t since = LoggedCount();
  // Busy from here: a step that waits for its line must not give up while this one is about
  // to run its command.
  BusyStep busy(*this);
  background_.push_back(std::async(std::launch::async, [=, this, busy = std::move(busy)]() mutable {
    // Ends with the command, not with the future, which lives until JoinBackground.
    BusyStep step = std::move(busy);
    t_backgroundStep = number;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (line.has_value()) {
      std::unique_lock lock(eventsMutex_);
      step.Pause();
      if (!WaitForLine(lock, *line, since)) {
        lock.unlock();
        Say("%s: the plug-in logged no line holding \"%s\"", name, line->c_str());
        return StepStatus::kHostFailed;
      }
      // Under the lock in which the line was found: no waiter sees this step idle.
      step.Resume();
    }
    TellHook(Detail::StepEvent::Point::kCommandStarts, number, false);
    return RunCommand(name, typeId, fields, cancel);
  }));
  return StepStatus::kPassed;
}

StepStatus Session::RunStep(std::size_t number, const std::vector<std::string>& step) {
  if (step.empty()) return StepStatus::kBadStep;
  const std::string& name = step[0];
  {
    const std::string words = DescribeStep(step);
    const std::lock_guard lock(printMutex_);
    foregroundStep_ = number;
    headingStep_ = number;
    std::printf("host: step %zu:%s\n", number, words.c_str());
  }
  if (const std::vector<std::string> faults = CheckStep(step); !faults.empty()) {
    for (const std::string& fault : faults) Say("%s", fault.c_str());
    return StepStatus::kBadStep;
  }
  const StepSpec* spec = FindStep(name);
  std::map<std::string, std::string> fields;
  for (std::size_t i = 1; i < step.size(); ++i) {
    const std::size_t equals = step[i].find('=');
    fields.emplace(step[i].substr(0, equals), step[i].substr(equals + 1));
  }
  if (name == "list") return List();
  if (name == "dump") return Dump();
  CancelWhen cancel;
  if (const auto found = fields.find("cancel-after"); found != fields.end()) {
    std::uint64_t value = 0;
    ParseNumber(found->second, 0xFFFFFFFFu, value);
    cancel.afterMs = static_cast<std::uint32_t>(value);
    fields.erase(found);
  }
  if (const auto found = fields.find("cancel-on"); found != fields.end()) {
    cancel.fifo = found->second;
    fields.erase(found);
  }
  if (const auto found = fields.find("cancel-on-log"); found != fields.end()) {
    cancel.logged = found->second;
    fields.erase(found);
  }
  if (name == "create") {
    fields.try_emplace("os", "1");
    fields.try_emplace("arch", "1");
  }
  return StartCommand(number, spec->name, spec->typeId, fields, cancel);
}

StepStatus Session::List() {
  if (!loaded_) return StepStatus::kHostFailed;
  std::size_t types = 0;
  std::size_t factories = 0;
  for (const HostAgent::OfferedAddon& offered : registrar_.GetOffered()) {
    Say("the plug-in offers the addon \"%s\"%s", offered.name.c_str(),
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
      Say("  %s: %s", addon->GetName().c_str(), line.c_str());
    }
  }
  Say("%zu addons, %zu types, %zu factories", registrar_.GetKept().size(), types, factories);
  return StepStatus::kPassed;
}

StepStatus Session::RunCommand(const char* name, const std::string& typeId,
                               const std::map<std::string, std::string>& fields,
                               const CancelWhen& cancel) {
  if (!loaded_) return StepStatus::kHostFailed;
  Vex::CommandFactory* factory = FindFactory(typeId);
  if (factory == nullptr) {
    Say("%s: the plug-in offers no factory of %s", name, typeId.c_str());
    return StepStatus::kHostFailed;
  }

  std::shared_ptr<Mek::View::Unit> defaults;
  try {
    defaults = factory->CreateDefaultArgument();
  } catch (const Common::Error& error) {
    PrintChain(name, error);
    return StepStatus::kCommandFailed;
  }
  if (defaults == nullptr) {
    Say("%s: the factory gives no default argument", name);
    return StepStatus::kHostFailed;
  }
  UnitPtr argument = HostMek::CopyUnit(*defaults);
  const StepSpec& step = *FindStep(name);
  for (const auto& [field, text] : fields) {
    const FieldSpec& spec = *FindField(step, field);
    if (spec.path.empty()) continue;
    UnitPtr value = MakeValue(spec.kind, text);
    if (value == nullptr || !SetField(*argument, spec.path, std::move(value))) {
      Say("%s: cannot set %s=%s", name, field.c_str(), text.c_str());
      return StepStatus::kBadStep;
    }
  }

  std::unique_ptr<Vex::Command> command;
  if (const Common::Error created = factory->CreateCommand(*argument, command);
      !created.IsSuccess()) {
    PrintChain(name, created);
    return StepStatus::kCommandFailed;
  }
  ActivityContext context(&services_);
  const bool cancels =
      cancel.afterMs.has_value() || cancel.fifo.has_value() || cancel.logged.has_value();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(cancel.afterMs.value_or(0));
  const std::size_t since = LoggedCount();
  // The cancel's conditions, under eventsMutex_; `claimed` once the cancel is on its way.
  bool done = false;
  bool handlerSet = false;
  bool piped = false;
  bool claimed = false;
  // Whether the cancel is due now, under eventsMutex_; the caller that learns it sends it.
  // It waits for a handler that can take it: a cancel before that would reach no one.
  const auto claim = [&] {
    if (!cancels || claimed || done || !handlerSet) return false;
    if (std::chrono::steady_clock::now() < deadline || (cancel.fifo.has_value() && !piped) ||
        (cancel.logged.has_value() && !LoggedSince(*cancel.logged, since))) {
      return false;
    }
    claimed = true;
    return true;
  };
  std::string why;
  if (cancel.afterMs.has_value()) why += " after " + std::to_string(*cancel.afterMs) + " ms";
  if (cancel.fifo.has_value()) why += " on " + *cancel.fifo;
  if (cancel.logged.has_value()) why += " once \"" + *cancel.logged + "\" was logged";
  const auto send = [&] {
    Say("%s: cancelling the activity%s", name, why.c_str());
    context.CancelActivity(
        Common::Error(kCancelledByHost, u"cancelled by the host", 0, "host", "CancelActivity", 0));
  };
  context.onCancelHandler = [&] {
    std::unique_lock lock(eventsMutex_);
    handlerSet = true;
    // A cancel that is due already reaches the handler as it is set, before the command
    // goes on: "at once" means before anything the command does after that.
    const bool due = claim();
    lock.unlock();
    eventsChanged_.notify_all();
    if (due) send();
  };
  PipeWatch pipe;
  if (cancel.fifo.has_value()) {
    const std::string fault = pipe.Start(*cancel.fifo, [&] {
      {
        const std::lock_guard lock(eventsMutex_);
        piped = true;
      }
      eventsChanged_.notify_all();
    });
    if (!fault.empty()) {
      Say("%s: cannot watch cancel-on=%s: %s", name, cancel.fifo->c_str(), fault.c_str());
      return StepStatus::kBadStep;
    }
  }
  std::thread canceller;
  if (cancels) {
    canceller = std::thread([&] {
      std::unique_lock lock(eventsMutex_);
      if (eventsChanged_.wait_until(lock, deadline, [&] { return done || claimed; })) return;
      bool mine = false;
      eventsChanged_.wait(lock, [&] { return done || claimed || (mine = claim()); });
      if (!mine) return;
      lock.unlock();
      send();
    });
  }
  const Common::Error result = command->Execute(context);
  {
    const std::lock_guard lock(eventsMutex_);
    done = true;
  }
  eventsChanged_.notify_all();
  if (canceller.joinable()) canceller.join();
  context.onCancelHandler = nullptr;
  PrintChain(name, result);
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
  for (std::string line; std::getline(lines, line);) Say("store: %s", line.c_str());
  return StepStatus::kPassed;
}

}  // namespace HostAgent
