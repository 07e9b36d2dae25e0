// Host side: the stand-in agent process. Loads the plug-in as the real agent would, takes
// every addon it offers and reports them; with "dump" it ends with the object store's
// operation log and records.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "ext/include/core/addons/load_addons.h"
#include "host/agent/addon_queries.h"
#include "host/agent/component_registry.h"
#include "host/agent/registrar.h"

int main(int argc, char** argv) {
  const bool dump = argc == 3 && std::strcmp(argv[2], "dump") == 0;
  if (argc != 2 && !dump) {
    std::fprintf(stderr, "usage: %s <path to libwendrel.so> [dump]\n", argv[0]);
    return 2;
  }
  // A bare name would be searched on the library path, not taken from here.
  const std::string path = std::strchr(argv[1], '/') ? argv[1] : std::string("./") + argv[1];

  // RTLD_NOW: every symbol the plug-in needs must resolve against the host's libraries.
  void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (plugin == nullptr) {
    std::fprintf(stderr, "host: cannot load the plug-in: %s\n", dlerror());
    return 1;
  }
  std::printf("host: loaded %s; every symbol it needs resolved\n", path.c_str());

  dlerror();
  void* entry = dlsym(plugin, "LoadAddons");
  if (entry == nullptr) {
    std::printf("host: the plug-in exports no LoadAddons yet: it offers no addons\n");
  } else {
    // The addons are the plug-in's code: they go before the plug-in is unloaded.
    HostAgent::Registrar registrar;
    try {
      reinterpret_cast<Core::LoadAddonsFunction>(entry)(registrar);
    } catch (...) {
      std::printf("host: LoadAddons failed\n");
      return 1;
    }
    for (const HostAgent::OfferedAddon& addon : registrar.GetOffered()) {
      std::printf("host: the plug-in offers the addon \"%s\"\n", addon.name.c_str());
    }
    HostAgent::ComponentRegistry services;
    for (const auto& addon : registrar.GetKept()) {
      for (const std::string& line : HostAgent::QueryAddon(*addon, &services)) {
        std::printf("host:   %s: %s\n", addon->GetName().c_str(), line.c_str());
      }
    }
    if (dump) {
      std::istringstream lines(services.GetObjectStore().Dump());
      for (std::string line; std::getline(lines, line);) {
        std::printf("host: store: %s\n", line.c_str());
      }
    }
  }
  dlclose(plugin);
  return 0;
}
