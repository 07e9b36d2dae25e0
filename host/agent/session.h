// Host side: one session of the stand-in agent with a loaded plug-in, and the steps it runs.
//
// The session takes every addon LoadAddons offers, initializes each with the trace level,
// and gets the command factories from the factory addons. Each step prints its heading
// ("host: step N: ..."), then what it did, every line starting with "host: ", and answers its
// status. The log lines and trace records of the plug-in are printed as they arrive, below
// the heading of their step; when another step's line came in between, the heading comes
// again as "host: step N: (continued)". A command's argument is a copy of its factory's
// default argument with the named fields set (and their "Nil" marks dropped); its result is
// printed as its error chain.
//
//   list                      the addons, their interfaces, the declared types, the factories
//   create seq= guid= version= url= [os= arch= locale=]
//                             CreateUpdate; os and arch are 1 (this machine) unless given
//   delete seq=               DeleteUpdate
//   run [cancel-after=ms] [cancel-on=fifo] [cancel-on-log=text]
//                             RunUpdate, its activity cancelled once each condition given
//                             holds: ms have passed since the start (0: at once), something
//                             was written to the named pipe fifo (or its writer closed it), the
//                             plug-in logged a line holding text since the start; and once the
//                             command has set its cancel handler (a cancel due before that
//                             reaches the handler as it is set, before the command goes on)
//   dump                      the object store's log and records
//
// The fields without brackets are required. A field given twice, an unknown or unreadable
// one (a cancel-on= that names no named pipe among them) and a missing one fail the step
// before it runs (kBadStep), each of them named with what it wants (CheckStep, which the
// process runs on every step before it loads the plug-in). A command step with the field
// after=ms or after-log=text runs on a thread of its own once ms have passed and the plug-in
// has logged a line holding text since the step's heading, while the next steps go on;
// JoinBackground waits for such steps. A step waiting for a line gives up (kHostFailed) once
// the foreground steps have ended and no other step may log any more: a background step
// counts as one that may from its start until its command has ended, but while it waits for
// a line itself. Lines that the plug-in logs on threads of its own count as the foreground
// step's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ext/include/core/addons/load_addons.h"
#include "ext/include/vex/command_factory.h"
#include "host/agent/component_registry.h"
#include "host/agent/registrar.h"
#include "host/tracekit/test_control.h"

namespace HostAgent {

// The status of a step, also the process's exit code for the first step that fails.
enum class StepStatus : int {
  kPassed = 0,
  kCommandFailed = 1,  // the command ran and returned a failure
  kBadStep = 2,        // an unknown step or a field that cannot be read
  kHostFailed = 3,     // the plug-in could not give what the step needs
};

// The faults of `step` (its name followed by its words), one line each without "host: "; none
// when the step can run.
std::vector<std::string> CheckStep(const std::vector<std::string>& step);

// The words of `step` as its heading shows them, each after a blank; the user information of
// a url= field (a password, say) is shown as "…".
std::string DescribeStep(const std::vector<std::string>& step);

namespace Detail {

// Where a background step stands, as a test's hook learns it on the step's thread.
struct StepEvent {
  enum class Point {
    kCommandStarts,  // its conditions held; its command starts next
    kNoLineYet,      // it waits for a line that has not come; under the session's events lock
  } point;
  std::size_t step;
  // Of kNoLineYet: whether the foreground steps have ended.
  bool foregroundEnded;
};
using StepHook = void (*)(const StepEvent& event);

// Test seam, null in the host: `hook` is told of every StepEvent.
void SetStepHookForTesting(StepHook hook) noexcept;

}  // namespace Detail

class Session {
 public:
  // Calls `loadAddons` with the session's registrar. The plug-in stays loaded: addons,
  // factories and commands are its code.
  Session(Core::LoadAddonsFunction loadAddons, int traceLevel);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Whether LoadAddons returned normally.
  bool IsLoaded() const noexcept { return loaded_; }

  // `step` is the step's name followed by its words; `number` counts the steps from 1.
  StepStatus RunStep(std::size_t number, const std::vector<std::string>& step);

  // The host's components, for the process's options.
  ComponentRegistry& GetServices() noexcept { return services_; }

  // Waits for the steps that run in the background; the status of the first of them that
  // failed, kPassed when none did.
  StepStatus JoinBackground();

 private:
  // When a run's activity is cancelled: once each condition given holds (none: no cancel).
  struct CancelWhen {
    std::optional<std::uint32_t> afterMs;
    std::optional<std::string> fifo;
    std::optional<std::string> logged;
  };

  // Counts a step among the busy ones, which may yet log, for its lifetime but while it is
  // paused; moved into the step's thread with it.
  class BusyStep {
   public:
    explicit BusyStep(Session& session);
    BusyStep(BusyStep&& other) noexcept;
    BusyStep& operator=(BusyStep&&) = delete;
    ~BusyStep();
    // Both under eventsMutex_. Pause: it waits for a line, which only another step can log.
    void Pause() noexcept;
    void Resume() noexcept;

   private:
    Session* session_;
    bool counted_ = true;
  };

  StepStatus List();
  StepStatus RunCommand(const char* name, const std::string& typeId,
                        const std::map<std::string, std::string>& fields, const CancelWhen& cancel);
  // RunCommand now, or on a thread of its own once the conditions of the fields "after" and
  // "after-log" hold, when one of them is given.
  StepStatus StartCommand(std::size_t number, const char* name, const std::string& typeId,
                          std::map<std::string, std::string> fields, CancelWhen cancel);
  // Whether the plug-in logged a line holding `text` as its `since`-th line or later; under
  // eventsMutex_.
  bool LoggedSince(const std::string& text, std::size_t since) const;
  std::size_t LoggedCount();
  // Waits until the plug-in has logged a line holding `text` as its `since`-th line or later;
  // false when none can come any more: the foreground steps have ended and no step is busy.
  bool WaitForLine(std::unique_lock<std::mutex>& lock, const std::string& text, std::size_t since);
  Vex::CommandFactory* FindFactory(const std::string& typeId);
  StepStatus Dump();
  void PrintChain(const char* step, const Common::Error& result);
  // Prints one line (format without its "host: " and newline) below the heading of the step
  // that the calling thread runs.
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SayLocked(const char* format, std::va_list args);
  // The logging library's listener: prints each entry as it arrives.
  static void OnJournalEntry(void* session, const HostTest::TraceKit::TraceRecord* record,
                             const HostTest::TraceKit::LogLine* line);

  ComponentRegistry services_;
  Registrar registrar_;
  bool loaded_ = false;
  int traceLevel_;
  // Guards the factories, which background steps look up too.
  std::mutex factoriesMutex_;
  // By command type id (upper-case GUID text); borrowed from the factory addons.
  std::map<std::string, Vex::CommandFactory*> factories_;
  std::vector<std::future<StepStatus>> background_;
  // Guards what steps wait for: the plug-in's log lines, the commands running, the end of the
  // foreground steps and each run's cancel state; `eventsChanged_` tells of every change.
  std::mutex eventsMutex_;
  std::condition_variable eventsChanged_;
  std::vector<std::string> logged_;
  // The background steps that may yet log: from their start until their command has ended,
  // but while they wait for a line (BusyStep).
  std::size_t busySteps_ = 0;
  bool foregroundEnded_ = false;
  // Guards the output, so that a heading and its lines stay together.
  std::mutex printMutex_;
  // The step whose heading was printed last (0: none yet) and the step in the foreground.
  std::size_t headingStep_ = 0;
  std::atomic<std::size_t> foregroundStep_ = 0;
};

}  // namespace HostAgent
