// Host side: the stand-in agent process. Loads the plug-in as the real agent would, takes
// every addon it offers and runs the steps it is given (see host/agent/session.h).
//
//   wendrel_host [--plugin P] [--trace-level N] STEP...
//
// A step is a name followed by its field=value words; the next word without '=' starts the
// next step. Every step runs; the exit code is the status of the first one that failed, 0
// when none did. The plug-in is never unloaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/agent/session.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--plugin P] [--trace-level N] STEP...\n"
               "steps: list | create seq= guid= version= url= [os= arch= locale=] |\n"
               "       delete seq= | run [cancel-after=ms] | dump\n",
               program);
  return static_cast<int>(HostAgent::StepStatus::kBadStep);
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin = WENDREL_DEFAULT_PLUGIN;
  int traceLevel = 2;
  std::vector<std::vector<std::string>> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if ((word == "--plugin" || word == "--trace-level") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (word == "--plugin") {
        plugin = value;
        continue;
      }
      char* end = nullptr;
      const long level = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || level < 0 || level > 100) return Usage(argv[0]);
      traceLevel = static_cast<int>(level);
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

  int exitCode = 0;
  {
    HostAgent::Session session(reinterpret_cast<Core::LoadAddonsFunction>(entry), traceLevel);
    if (!session.IsLoaded()) exitCode = static_cast<int>(HostAgent::StepStatus::kHostFailed);
    for (const std::vector<std::string>& step : steps) {
      const auto status = static_cast<int>(session.RunStep(step));
      if (exitCode == 0) exitCode = status;
    }
  }
  std::fflush(stdout);
  return exitCode;
}
