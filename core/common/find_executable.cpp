// Lookup of an executable by name on the system directories and the search path, cached.
#include "core/common/find_executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/unix/mutex.h"

namespace Common {
namespace {

constexpr const char* kSystemDirectories[] = {
    "/sbin/",    "/usr/sbin/",      "/usr/local/sbin/", "/bin/",
    "/usr/bin/", "/usr/local/bin/", "/lib/udev/",
};

struct ExecutableCacheImpl {
  Mutex mutex;
  std::unordered_map<std::string, std::string> paths;
};

// Never destroyed: callers may still look executables up while the process exits.
ExecutableCacheImpl& Cache() {
  static union Storage {
    Storage() : cache() {}
    ~Storage() {}
    ExecutableCacheImpl cache;
  } storage;
  return storage.cache;
}

// A directory passes the access test as well, but cannot be run.
bool IsExecutableFile(const std::string& path) {
  struct stat status;
  return ::access(path.c_str(), X_OK) == 0 && ::stat(path.c_str(), &status) == 0 &&
         !S_ISDIR(status.st_mode);
}

// The fixed directories, then PATH's. An entry that is not absolute is skipped: the
// program found would depend on the current directory, and the caller may run as root.
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> directories(std::begin(kSystemDirectories),
                                       std::end(kSystemDirectories));
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (entry.empty()) break;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.front() != '/') continue;
    std::string directory(entry);
    if (directory.back() != '/') directory.push_back('/');
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
}

}  // namespace

std::string FindExecutable(const std::string& name) {
  if (name.empty()) return {};
  ExecutableCacheImpl& cache = Cache();
  std::lock_guard lock(cache.mutex);
  if (const auto hit = cache.paths.find(name); hit != cache.paths.end()) {
    if (IsExecutableFile(hit->second)) return hit->second;
    cache.paths.erase(hit);
  }
  for (const std::string& directory : SearchDirectories()) {
    std::string candidate = directory + name;
    if (IsExecutableFile(candidate))
      return cache.paths.emplace(name, std::move(candidate)).first->second;
  }
  return {};
}

}  // namespace Common
