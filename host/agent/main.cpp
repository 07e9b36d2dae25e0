// Host side: the stand-in agent process. Loads the plug-in as the real agent would, takes
// every addon it offers and runs the steps it is given (see host/agent/session.h and the
// text of --help).
//
// Every step is checked before the plug-in is loaded, so that a bad command line acts on
// nothing. Every step then runs; the exit code is the status of the first one that failed
// (of those in the background, after all others), 0 when none did. The plug-in is never
// unloaded.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/agent/session.h"
#include "host/mek/test_control.h"

namespace {

using HostAgent::StepStatus;

#ifdef WENDREL_DEFAULT_PLUGIN
constexpr const char* kDefaultPlugin = WENDREL_DEFAULT_PLUGIN;
constexpr const char* kDefaultPluginText = "this build's libwendrel.so";
#else
constexpr const char* kDefaultPlugin = nullptr;
constexpr const char* kDefaultPluginText = "none: no release keys, no libwendrel.so";
#endif

// How to run the host safely, as the end-to-end tests and scripts/demo do.
#ifdef WENDREL_E2E_SANDBOX_PROGRAM
constexpr const char* kSandboxCommand = WENDREL_E2E_SANDBOX_PROGRAM
    " fake SCRATCH-DIR " WENDREL_HOST_PROGRAM " --plugin " WENDREL_E2E_PLUGIN " STEP...";
#else
constexpr const char* kSandboxCommand =
    "build/<dir>/tests/e2e/wendrel_e2e_sandbox fake SCRATCH-DIR build/<dir>/host/agent/wendrel_host"
    " --plugin build/<dir>/tests/e2e/libwendrel-e2e.so STEP... (a build with the tests)";
#endif

// Set by the sandbox of tests/e2e, where "/var/lib" and systemd-run are private stand-ins.
constexpr const char* kSandboxVariable = "WENDREL_HOST_SANDBOX";

void PrintHelp(const char* program) {
  std::printf(
      "usage: %s [OPTION...] STEP...\n"
      "\n"
      "The stand-in host agent: loads a plug-in as the real agent does, takes every addon it\n"
      "offers and runs the steps in order. Every line it prints starts with \"host: \"; each\n"
      "step's lines follow its heading \"host: step N: ...\", the plug-in's log lines and trace\n"
      "records as they come.\n"
      "\n"
      "Options:\n"
      "  --plugin P              the plug-in to load (default: %s)\n"
      "  --trace-level N         the trace level given to every addon (default 2)\n"
      "  --missing-component ID  the host has no component ID (272 the post office, 273 the\n"
      "                          object registry); may be given more than once\n"
      "  --withhold-unit-factory the plain-object runtime hands out no unit factory\n"
      "  --help                  this text\n"
      "\n"
      "Steps: a step is its name and its FIELD=VALUE words; the next word without '=' starts\n"
      "the next step. Fields in brackets are optional. N and MS are decimal numbers: seq from\n"
      "0 to 18446744073709551615, the others from 0 to 4294967295; G is a GUID written as\n"
      "8-4-4-4-12 hexadecimal digits, such as 1D3C2B4A-5E6F-4789-8ABC-DEF012345678; FIFO is\n"
      "a named pipe that exists (mkfifo makes one).\n"
      "  list                    the addons, their interfaces, the declared types, the factories\n"
      "  create seq=N guid=G version=V url=U [os=N] [arch=N] [locale=L] [after=MS]\n"
      "         [after-log=TEXT]\n"
      "                          stores an update record (CreateUpdate): seq its sequence, guid\n"
      "                          its id, version the build it offers, url where that build's\n"
      "                          installer is; os and arch are 1 (this machine) unless given\n"
      "  delete seq=N [after=MS] [after-log=TEXT]\n"
      "                          deletes every record of the sequence (DeleteUpdate)\n"
      "  run [cancel-after=MS] [cancel-on=FIFO] [cancel-on-log=TEXT] [after=MS] [after-log=TEXT]\n"
      "                          waits for a record newer than this build, downloads its\n"
      "                          installer, checks its signature and starts it (RunUpdate).\n"
      "                          The cancel fields cancel the activity once each one given\n"
      "                          holds: cancel-after MS ms after the start (0: at once),\n"
      "                          cancel-on once something is written to the named pipe FIFO\n"
      "                          or its writer closed it (a test signals an event so),\n"
      "                          cancel-on-log once the plug-in logged a line holding TEXT\n"
      "                          since the start. The cancel waits for the command's cancel\n"
      "                          handler; one due before reaches the handler as it is set,\n"
      "                          before the command goes on\n"
      "  dump                    the object store's operation log and records\n"
      "  after=MS                (create, delete, run) the step runs in the background once MS\n"
      "                          ms have passed, while the next steps go on\n"
      "  after-log=TEXT          (create, delete, run) the step runs in the background once the\n"
      "                          plug-in logged a line holding TEXT since its heading (and MS\n"
      "                          have passed, with after=MS); it fails (3) when no such line\n"
      "                          came by the end of the other steps\n"
      "A missing, repeated, unknown or unreadable field (a FIFO that is no named pipe among\n"
      "them) is named with what it wants, and then nothing runs: the plug-in is not loaded.\n"
      "\n"
      "run acts on this machine: it uses the real \"/var/lib/Orvanta\" and starts the\n"
      "installer through the real systemd-run. To try it safely, run the host in the sandbox\n"
      "of tests/e2e (a private \"/var/lib\" and \"/etc\", a fake systemd-run; it needs root):\n"
      "  %s\n"
      "\n"
      "Exit codes (of the first step that failed; background steps count after the others):\n"
      "  0  every step passed\n"
      "  1  a command ran and failed\n"
      "  2  a bad command line: an unknown option or step, a bad or missing field, no plug-in\n"
      "  3  the host failed: the plug-in did not load, or could not give what a step needs\n",
      program, kDefaultPluginText, kSandboxCommand);
}

int Usage(const char* program, const std::string& fault) {
  std::fprintf(stderr, "host: %s\nusage: %s [OPTION...] STEP... (see %s --help)\n", fault.c_str(),
               program, program);
  return static_cast<int>(StepStatus::kBadStep);
}

}  // namespace

int main(int argc, char** argv) {
  // The lines go out as they are made, also into a pipe or a file, so that a long wait shows.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* plugin = kDefaultPlugin;
  int traceLevel = 2;
  std::vector<std::uint32_t> missing;
  bool withholdUnitFactory = false;
  std::vector<std::vector<std::string>> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintHelp(argv[0]);
      return 0;
    }
    if (word == "--withhold-unit-factory") {
      withholdUnitFactory = true;
    } else if (word == "--plugin" || word == "--trace-level" || word == "--missing-component") {
      if (i + 1 == argc) return Usage(argv[0], word + " takes a value");
      const std::string value = argv[++i];
      if (word == "--plugin") {
        plugin = argv[i];
        continue;
      }
      char* end = nullptr;
      const long number = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 0 || number > 100000) {
        return Usage(argv[0], word + " takes a number, not \"" + value + "\"");
      }
      if (word == "--trace-level") {
        traceLevel = static_cast<int>(number);
      } else {
        missing.push_back(static_cast<std::uint32_t>(number));
      }
    } else if (word.rfind("--", 0) == 0) {
      return Usage(argv[0], "unknown option " + word);
    } else if (word.find('=') == std::string::npos || steps.empty()) {
      steps.push_back({word});
    } else {
      steps.back().push_back(word);
    }
  }
  if (steps.empty()) return Usage(argv[0], "no step");

  bool bad = false;
  bool actsOnMachine = false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    actsOnMachine |= steps[i][0] == "run";
    const std::vector<std::string> faults = HostAgent::CheckStep(steps[i]);
    if (faults.empty()) continue;
    std::printf("host: step %zu:%s\n", i + 1, HostAgent::DescribeStep(steps[i]).c_str());
    for (const std::string& fault : faults) std::printf("host: %s\n", fault.c_str());
    bad = true;
  }
  if (bad) {
    std::printf("host: nothing ran (see %s --help)\n", argv[0]);
    return static_cast<int>(StepStatus::kBadStep);
  }
  if (plugin == nullptr) {
    return Usage(argv[0],
                 "no plug-in: this build has no libwendrel.so, which is made only with the "
                 "release keys; name one with --plugin");
  }
  const char* sandbox = std::getenv(kSandboxVariable);
  if (actsOnMachine && (sandbox == nullptr || *sandbox == '\0')) {
    std::fprintf(stderr,
                 "host: warning: the step run acts on this machine: it uses the real "
                 "\"/var/lib/Orvanta\" and starts installers through the real systemd-run. "
                 "To try it safely, use the sandbox of tests/e2e:\n  %s\n",
                 kSandboxCommand);
  }

  // A bare name would be searched on the library path, not taken from here.
  std::string path = plugin;
  if (path.find('/') == std::string::npos) path = "./" + path;
  // RTLD_NOW: every symbol the plug-in needs must resolve against the host's libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "host: cannot load the plug-in: %s\n", dlerror());
    return static_cast<int>(StepStatus::kHostFailed);
  }
  std::printf("host: loaded %s; every symbol it needs resolved\n", path.c_str());
  dlerror();
  void* entry = dlsym(handle, "LoadAddons");
  if (entry == nullptr) {
    std::printf("host: the plug-in exports no LoadAddons\n");
    return static_cast<int>(StepStatus::kHostFailed);
  }

  if (withholdUnitFactory) HostTest::SetViewUnitFactoryWithheld(true);
  int exitCode = 0;
  {
    HostAgent::Session session(reinterpret_cast<Core::LoadAddonsFunction>(entry), traceLevel);
    for (const std::uint32_t id : missing) {
      session.GetServices().SetState(id, HostAgent::ComponentState::kMissing);
    }
    if (!session.IsLoaded()) exitCode = static_cast<int>(StepStatus::kHostFailed);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto status = static_cast<int>(session.RunStep(i + 1, steps[i]));
      if (exitCode == 0) exitCode = status;
    }
    const auto background = static_cast<int>(session.JoinBackground());
    if (exitCode == 0) exitCode = background;
  }
  std::fflush(stdout);
  return exitCode;
}
