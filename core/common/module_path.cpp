// The plug-in's own file name, taken with dladdr during static initialisation, and its path.
#include "core/common/module_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace Common {
namespace {

constexpr std::size_t kMaxPathBytes = 4096;

// Points into the dynamic linker's record of the object, which lives as long as the object.
constinit std::atomic<const char*> g_ownFileName{nullptr};

const char* QueryOwnFileName() {
  Dl_info info{};
  if (dladdr(&g_ownFileName, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

const char* GetOwnFileName() {
  const char* name = g_ownFileName.load(std::memory_order_acquire);
  if (name == nullptr) {
    name = QueryOwnFileName();
    g_ownFileName.store(name, std::memory_order_release);
  }
  return name;
}

// Taken at load so that later changes of the current directory cannot move a relative name.
[[maybe_unused]] const bool g_ownFileNameTaken = GetOwnFileName() != nullptr;

std::string ReadLink(const char* path) {
  char target[kMaxPathBytes];
  const ssize_t length = readlink(path, target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
  return std::string(target, static_cast<std::size_t>(length));
}

void RemoveLastSegment(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    path.clear();
  } else {
    path.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace

std::string JoinNativePath(const std::string& path, const std::string& name) {
  std::string result = !name.empty() && name.front() == '/' ? std::string("/") : path;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view segment(name.data() + start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      RemoveLastSegment(result);
      continue;
    }
    if (result.empty() || result.back() != '/') result += '/';
    result += segment;
  }
  return result;
}

namespace Detail {

std::string ResolveModulePath(const std::string& reportedName, const char* currentDir) {
  if (reportedName.find('/') == std::string::npos) return ReadLink("/proc/self/exe");
  if (reportedName.front() == '/') return JoinNativePath("/", reportedName);
  if (currentDir == nullptr) return {};
  return JoinNativePath(currentDir, reportedName);
}

String WidenRawBytes(const std::string& bytes) {
  String out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    out += static_cast<char16_t>(value < 0x80 ? value : 0xF800 + value);
  }
  return out;
}

}  // namespace Detail

std::string GetOwnModulePath() {
  const std::string name = GetOwnFileName();
  const char* currentDir = nullptr;
  char buffer[kMaxPathBytes];
  if (!name.empty() && name.front() != '/' && name.find('/') != std::string::npos) {
    currentDir = getcwd(buffer, sizeof buffer);
  }
  return Detail::ResolveModulePath(name, currentDir);
}

String GetOwnModulePathU16() { return Detail::WidenRawBytes(GetOwnModulePath()); }

std::string GetOwnModuleFileName() {
  std::string path = GetOwnModulePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace Common
