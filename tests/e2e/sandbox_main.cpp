// The child of one end-to-end scenario: enters the update sandbox, runs the stand-in host in
// it and leaves what the scenario made below "/var/lib" where the test can look at it.
//
//   wendrel_e2e_sandbox fake|absent|not-startable SCRATCH HOST-ARGUMENT...
//
// It makes its sandbox while it has no thread but its own, then runs the host with the
// arguments and waits for it. Assertion reports go to SCRATCH/assertions.log and the fake's
// calls to SCRATCH/fake-calls. Afterwards the entries
// below "/var/lib" are listed in SCRATCH/var-lib (path, kind, mode, size, one a line) and
// the installer is copied to SCRATCH/linux_agent. The exit code is the host's; 77 when no
// sandbox can be made, 70 when the host did not end normally.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/update_sandbox.h"

namespace {

constexpr int kNoSandbox = 77;
constexpr int kHostDidNotEnd = 70;

void ListVarLib(const std::string& output) {
  std::ofstream out(output);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator("/var/lib", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    struct stat status {};
    if (lstat(it->path().c_str(), &status) != 0) continue;
    const char* kind = S_ISDIR(status.st_mode) ? "dir" : S_ISREG(status.st_mode) ? "file" : "other";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", status.st_mode & 07777);
    out << it->path().string() << ' ' << kind << ' ' << mode << ' '
        << (S_ISREG(status.st_mode) ? status.st_size : 0) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s fake|absent|not-startable SCRATCH HOST-ARGUMENT...\n", argv[0]);
    return 2;
  }
  const std::string launcherName = argv[1];
  TestSupport::Launcher launcher = TestSupport::Launcher::kFake;
  if (launcherName == "absent") {
    launcher = TestSupport::Launcher::kAbsent;
  } else if (launcherName == "not-startable") {
    launcher = TestSupport::Launcher::kNotStartable;
  } else if (launcherName != "fake") {
    std::fprintf(stderr, "unknown launcher \"%s\"\n", argv[1]);
    return 2;
  }
  const std::string scratch = argv[2];
  if (const std::string failure = TestSupport::EnterUpdateSandbox(launcher); !failure.empty()) {
    std::fprintf(stderr, "no sandbox: %s\n", failure.c_str());
    return kNoSandbox;
  }
  // The host warns of a run on the real machine unless it is told it runs in here.
  setenv("WENDREL_HOST_SANDBOX", "1", 1);
  setenv("ORVANTA_SAFE_ASSERT", "log", 1);
  setenv("ORVANTA_SAFE_ASSERT_LOGFILE", (scratch + "/assertions.log").c_str(), 1);
  setenv("WENDREL_FAKE_SYSTEMD_RUN_RECORD", (scratch + "/fake-calls").c_str(), 1);
  // Created empty, so that a report in it is one the run wrote.
  std::ofstream(scratch + "/assertions.log").flush();

  std::fflush(nullptr);
  const pid_t host = fork();
  if (host < 0) return kHostDidNotEnd;
  if (host == 0) {
    execv(argv[3], argv + 3);
    std::perror("execv");
    _exit(127);
  }
  int status = 0;
  while (waitpid(host, &status, 0) < 0) {
  }
  ListVarLib(scratch + "/var-lib");
  std::error_code ignored;
  std::filesystem::copy_file("/var/lib/Orvanta/linux_agent", scratch + "/linux_agent", ignored);
  return WIFEXITED(status) ? WEXITSTATUS(status) : kHostDidNotEnd;
}
