// The sandbox an update run is tested in: private fixed directories and a fake launcher.
#pragma once

// EnterUpdateSandbox turns the calling process (a child made for the purpose, before it
// starts any thread) into one whose changes stay its own: a private mount namespace with a
// tmpfs on "/var/lib", an overlay on "/etc" without "/etc/Orvanta", and a scratch tmpfs on
// "/usr/local/sbin". Every `systemd-run` in the fixed directories a lookup searches gets
// the fake bound over it (or, for kAbsent, an empty file of mode 0644, which is no
// program), PATH names only those directories, and no proxy variable is left. The real
// `systemd-run` can then never start.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport {

enum class Launcher {
  kFake,            // the fake `systemd-run`, its mode taken from the environment
  kAbsent,          // no `systemd-run` anywhere
  kNotStartable,    // a `systemd-run` whose interpreter does not exist
};

namespace Detail {

inline std::string Failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

inline bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

inline bool MakeFile(const std::string& path, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  close(fd);
  return chmod(path.c_str(), mode) == 0;
}

}  // namespace Detail

// The directories the launcher lookup searches, before PATH.
inline constexpr const char* kLauncherDirectories[] = {
    "/sbin/", "/usr/sbin/", "/usr/local/sbin/", "/bin/", "/usr/bin/", "/usr/local/bin/",
    "/lib/udev/"};

// Empty on success, else what could not be set up; nothing is changed outside the new
// namespace either way.
inline std::string EnterUpdateSandbox(Launcher launcher) {
  using Detail::Failed;
  if (unshare(CLONE_NEWNS) != 0) return Failed("unshare");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Failed("private mounts");
  }
  if (mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") != 0) return Failed("/var/lib");
  const std::string scratch = "/usr/local/sbin";
  if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0) return Failed(scratch);
  const std::string upper = scratch + "/.etc-upper";
  const std::string work = scratch + "/.etc-work";
  if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) {
    return Failed("overlay directories");
  }
  const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) return Failed("/etc");
  std::error_code removed;
  std::filesystem::remove_all("/etc/Orvanta", removed);
  if (removed) return "cannot hide /etc/Orvanta: " + removed.message();

  std::string source;
  switch (launcher) {
    case Launcher::kFake:
      source = WENDREL_FAKE_SYSTEMD_RUN;
      break;
    case Launcher::kNotStartable:
      source = WENDREL_FAKE_SYSTEMD_RUN_BAD_INTERPRETER;
      break;
    case Launcher::kAbsent:
      source = scratch + "/.no-systemd-run";
      if (!Detail::MakeFile(source, 0644)) return Failed(source);
      break;
  }
  // A present launcher is found in the scratch directory; every other copy is covered.
  if (launcher != Launcher::kAbsent && !Detail::MakeFile(scratch + "/systemd-run", 0755)) {
    return Failed("the launcher's place");
  }
  for (const char* directory : kLauncherDirectories) {
    const std::string path = std::string(directory) + "systemd-run";
    if (!Detail::Exists(path)) continue;
    if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return Failed("binding over " + path);
    }
  }

  setenv("PATH", "/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin", 1);
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    unsetenv(name);
  }
  return {};
}

}  // namespace TestSupport
