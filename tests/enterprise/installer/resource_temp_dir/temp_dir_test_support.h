// Helpers of the temporary-directory tests: entries of the default temporary folder.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/common/string_utils.h"

namespace EnterpriseInstaller::Testing {

inline constexpr char kTempFolder[] = "/var/lib/Orvanta/Temp";

// The names in the temporary folder; empty when it does not exist.
inline std::set<std::string> ListTempFolder() {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(kTempFolder, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The permission bits of `path`, or -1 when it does not exist.
inline int ModeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

inline std::string Narrow(const Common::String& text) {
  return Common::Utf16ToUtf8String(text.c_str());
}

}  // namespace EnterpriseInstaller::Testing
