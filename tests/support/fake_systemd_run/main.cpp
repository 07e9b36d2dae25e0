// A stand-in for `systemd-run` in the tests: it records how it was called and then behaves as
// its mode says, so that the code starting it can be checked without starting any service.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/fake_systemd_run/fake_systemd_run.h"

namespace {

using namespace TestSupport::FakeSystemdRun;

// Appends the call under an exclusive lock: parallel starts must not interleave records.
bool Record(int argc, char** argv) {
  const char* path = std::getenv(kRecordVariable);
  if (path == nullptr || *path == '\0') return true;
  std::string text = std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) {
    text += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = flock(fd, LOCK_EX) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  close(fd);
  return written;
}

int RunInline(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-c") != 0) continue;
    const pid_t child = fork();
    if (child < 0) return 125;
    if (child == 0) {
      // As the real program would run its command: the words after the text become $0, $1...
      argv[i - 1] = const_cast<char*>("/bin/bash");
      execv("/bin/bash", argv + i - 1);
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
  }
  std::fputs("fake systemd-run: no text after -c\n", stderr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Record(argc, argv)) {
    std::fputs("fake systemd-run: cannot write the record\n", stderr);
    return 126;
  }
  const char* mode = std::getenv(kModeVariable);
  const std::string text = mode != nullptr ? mode : "inline0";
  if (text == "inline0") return RunInline(argc, argv);
  if (text == "killed") {
    raise(SIGKILL);
    return 125;
  }
  if (text.rfind("exit", 0) == 0 && text.size() > 4) {
    char* end = nullptr;
    const long code = std::strtol(text.c_str() + 4, &end, 10);
    if (*end == '\0' && code >= 0 && code <= 255) return static_cast<int>(code);
  }
  std::fprintf(stderr, "fake systemd-run: unknown mode \"%s\"\n", text.c_str());
  return 124;
}
