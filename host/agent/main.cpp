// Host side: the stand-in agent process. Loads the plug-in as the real agent would, takes
// every addon it offers and runs the steps it is given (see host/agent/session.h).
//
//   wendrel_host [--plugin P] [--trace-level N] [--missing-component ID]
//                [--withhold-unit-factory] STEP...
//
// --missing-component takes a host component away (it may be given more than once);
// --withhold-unit-factory makes the plain-object runtime hand out no unit factory, as a host
// without one does.
//
// A step is a name followed by its field=value words; the next word without '=' starts the
// next step. Every step runs; the exit code is the status of the first one that failed (of
// those in the background, after all others), 0 when none did. The plug-in is never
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

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--plugin P] [--trace-level N] [--missing-component ID]\n"
               "       [--withhold-unit-factory] STEP...\n"
               "steps: list | create seq= guid= version= url= [os= arch= locale=] |\n"
               "       delete seq= | run [cancel-after=ms] | dump\n",
               program);
  return static_cast<int>(HostAgent::StepStatus::kBadStep);
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin = WENDREL_DEFAULT_PLUGIN;
  int traceLevel = 2;
  std::vector<std::uint32_t> missing;
  bool withholdUnitFactory = false;
  std::vector<std::vector<std::string>> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--withhold-unit-factory") {
      withholdUnitFactory = true;
    } else if ((word == "--plugin" || word == "--trace-level" || word == "--missing-component") &&
               i + 1 < argc) {
      const std::string value = argv[++i];
      if (word == "--plugin") {
        plugin = value;
        continue;
      }
      char* end = nullptr;
      const long number = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 0 || number > 100000) return Usage(argv[0]);
      if (word == "--trace-level") {
        traceLevel = static_cast<int>(number);
      } else {
        missing.push_back(static_cast<std::uint32_t>(number));
      }
    } else if (word.rfind("--", 0) == 0) {
      return Usage(argv[0]);
    } else if (word.find('=') == std::string::npos || steps.empty()) {
      steps.push_back({word});
    } else {
      steps.back().push_back(word);
    }
  }
  if (steps.empty()) return Usage(argv[0]);

  // A bare name would be searched on the library path, not taken from here.
  if (plugin.find('/') == std::string::npos) plugin = "./" + plugin;
  // RTLD_NOW: every symbol the plug-in needs must resolve against the host's libraries.
  void* handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "host: cannot load the plug-in: %s\n", dlerror());
    return static_cast<int>(HostAgent::StepStatus::kHostFailed);
  }
  std::printf("host: loaded %s; every symbol it needs resolved\n", plugin.c_str());
  dlerror();
  void* entry = dlsym(handle, "LoadAddons");
  if (entry == nullptr) {
    std::printf("host: the plug-in exports no LoadAddons\n");
    return static_cast<int>(HostAgent::StepStatus::kHostFailed);
  }

  if (withholdUnitFactory) HostTest::SetViewUnitFactoryWithheld(true);
  int exitCode = 0;
  {
    HostAgent::Session session(reinterpret_cast<Core::LoadAddonsFunction>(entry), traceLevel);
    for (const std::uint32_t id : missing) {
      session.GetServices().SetState(id, HostAgent::ComponentState::kMissing);
    }
    if (!session.IsLoaded()) exitCode = static_cast<int>(HostAgent::StepStatus::kHostFailed);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      std::string words;
      for (const std::string& word : steps[i]) words += " " + word;
      std::printf("host: step %zu:%s\n", i + 1, words.c_str());
      const auto status = static_cast<int>(session.RunStep(steps[i]));
      if (exitCode == 0) exitCode = status;
    }
    const auto background = static_cast<int>(session.JoinBackground());
    if (exitCode == 0) exitCode = background;
  }
  std::fflush(stdout);
  return exitCode;
}
