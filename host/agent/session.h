// Host side: one session of the stand-in agent with a loaded plug-in, and the steps it runs.
//
// The session takes every addon LoadAddons offers, initializes each with the trace level,
// and gets the command factories from the factory addons. Each step prints what it did on
// the output, every line starting with "host: ", followed by the log lines and trace records
// the step caused, and answers its status. A command's argument is a copy of its factory's
// default argument with the named fields set (and their "Nil" marks dropped); its result is
// printed as its error chain.
//
//   list                      the addons, their interfaces, the declared types, the factories
//   create seq= guid= version= url= [os= arch= locale=]
//                             CreateUpdate; os and arch are 1 (this machine) unless given
//   delete seq=               DeleteUpdate
//   run [cancel-after=ms]     RunUpdate, cancelled through its activity after ms
//   dump                      the object store's log and records
//
// A command step with the field after=ms runs on a thread of its own once ms have passed,
// while the next steps go on; JoinBackground waits for such steps.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ext/include/core/addons/load_addons.h"
#include "ext/include/vex/command_factory.h"
#include "host/agent/component_registry.h"
#include "host/agent/registrar.h"

namespace HostAgent {

// The status of a step, also the process's exit code for the first step that fails.
enum class StepStatus : int {
  kPassed = 0,
  kCommandFailed = 1,  // the command ran and returned a failure
  kBadStep = 2,        // an unknown step or a field that cannot be read
  kHostFailed = 3,     // the plug-in could not give what the step needs
};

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

  // `step` is the step's name followed by its words.
  StepStatus RunStep(const std::vector<std::string>& step);

  // The host's components, for the process's options.
  ComponentRegistry& GetServices() noexcept { return services_; }

  // Waits for the steps that run in the background; the status of the first of them that
  // failed, kPassed when none did.
  StepStatus JoinBackground();

 private:
  StepStatus List();
  StepStatus RunCommand(const char* name, const std::string& typeId,
                        const std::map<std::string, std::string>& fields,
                        std::uint32_t cancelAfterMs);
  // RunCommand now, or on a thread of its own after the field "after" when it is given.
  StepStatus StartCommand(const char* name, const std::string& typeId,
                          std::map<std::string, std::string> fields, std::uint32_t cancelAfterMs);
  Vex::CommandFactory* FindFactory(const std::string& typeId);
  StepStatus Dump();
  // The log lines and trace records since the last call.
  void PrintJournal();

  ComponentRegistry services_;
  Registrar registrar_;
  bool loaded_ = false;
  int traceLevel_;
  // Guards the factories, which background steps look up too.
  std::mutex factoriesMutex_;
  // By command type id (upper-case GUID text); borrowed from the factory addons.
  std::map<std::string, Vex::CommandFactory*> factories_;
  std::vector<std::future<StepStatus>> background_;
};

}  // namespace HostAgent
