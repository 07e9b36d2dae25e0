// Host side: the stand-in agent process. Loads the plug-in as the real agent would and
// reports what it offers.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path to libwendrel.so>\n", argv[0]);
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
    std::printf("host: the plug-in exports LoadAddons\n");
  }
  dlclose(plugin);
  return 0;
}
