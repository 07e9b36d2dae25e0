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
//   run [cancel-after=ms]     RunUpdate, its activity cancelled ms after the start (0: at
//                             once), or once the command has set its cancel handler
//   dump                      the object store's log and records
//
// The fields without brackets are required. A field given twice, an unknown or unreadable
// one and a missing one fail the step before it runs (kBadStep), each of them named
// (CheckStep, which the process runs on every step before it loads the plug-in). A
// command step with the field after=ms runs on a thread of its own once ms have passed,
// while the next steps go on; JoinBackground waits for such steps. Lines that the plug-in
// logs on threads of its own count as the foreground step's.
#pragma once

#include <atomic>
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
  StepStatus List();
  StepStatus RunCommand(const char* name, const std::string& typeId,
                        const std::map<std::string, std::string>& fields,
                        std::optional<std::uint32_t> cancelAfterMs);
  // RunCommand now, or on a thread of its own after the field "after" when it is given.
  StepStatus StartCommand(std::size_t number, const char* name, const std::string& typeId,
                          std::map<std::string, std::string> fields,
                          std::optional<std::uint32_t> cancelAfterMs);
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
  // Guards the output, so that a heading and its lines stay together.
  std::mutex printMutex_;
  // The step whose heading was printed last (0: none yet) and the step in the foreground.
  std::size_t headingStep_ = 0;
  std::atomic<std::size_t> foregroundStep_ = 0;
};

}  // namespace HostAgent
