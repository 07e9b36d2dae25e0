// One end-to-end scenario: its scratch directory, the local HTTPS server, a sandboxed child
// that runs the stand-in host with the e2e plug-in, and what the child left.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/file/unix/scratch.h"
#include "tests/support/fake_systemd_run/fake_systemd_run.h"
#include "tests/support/test_http_server/test_http_server.h"
#include "tools/wendrel_sign/signed_tail.h"

extern char** environ;

namespace E2e {

using TestSupport::HttpServer;
namespace Fake = TestSupport::FakeSystemdRun;

inline constexpr int kNoSandbox = 77;
inline constexpr char kGuid[] = "6595C171-8AEA-4543-B306-A5C1FF47ADB9";
inline constexpr char kNewer[] = "26.11.43601.1";
inline const std::string kPki = WENDREL_TEST_PKI_DIR;
inline const std::string kKeys = WENDREL_TEST_KEY_DIR;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A payload larger than one ranged read, so that the download takes several.
inline std::string Payload(const std::string& report, int exitCode, std::size_t padding = 150000) {
  return WendrelSign::MakeRecordingScript(report, exitCode) + "#" + std::string(padding, 'p') +
         "\n";
}

inline std::string Signed(const std::string& payload, const char* key = "signing_key1",
                          const WendrelSign::TailOptions& options = {}) {
  const auto privateKey = WendrelSign::LoadPrivateKey(kKeys + "/" + key + ".pem");
  return payload + WendrelSign::MakeSignedTail(payload, *privateKey, options);
}

// One scenario: its scratch directory, the HTTPS server, the child's run and what it left.
class E2eScenario {
 public:
  E2eScenario()
      : server_({.certificateFile = kPki + "/server.pem", .keyFile = kPki + "/server.key"}) {}

  HttpServer& Server() { return server_; }
  std::string Scratch(const std::string& name) const { return scratch_ / name; }
  std::string BuildUrl() const { return server_.Url("/build"); }
  std::string Report() const { return scratch_ / "installer-report"; }

  // The field of a run step that cancels its activity once the server got a request for
  // `path` (with the query): the server writes to a named pipe in the scratch directory,
  // which the host watches.
  std::string CancelOnRequest(const std::string& path) {
    const std::string fifo = Scratch("cancel-on-request");
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading too, so that what the server writes waits in the pipe until the
    // host reads it, and no write blocks or fails however late the host opens it.
    cancelPipe_.fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(cancelPipe_.fd, 0);
    server_.OnRequest([fd = cancelPipe_.fd, path](const TestSupport::RequestRecord& request) {
      if (request.path == path) {
        EXPECT_EQ(write(fd, "!", 1), 1);
      }
    });
    return "cancel-on=" + fifo;
  }

  // Runs the host in a sandboxed child with `arguments` (options and steps); false when no
  // sandbox could be made.
  bool Run(const char* launcher, const std::vector<std::string>& arguments,
           const char* fakeMode = "inline0") {
    std::vector<std::string> words = {WENDREL_E2E_SANDBOX, launcher,   scratch_.Path(),
                                      WENDREL_HOST,        "--plugin", WENDREL_E2E_PLUGIN};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    setenv(Fake::kModeVariable, fakeMode, 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = Scratch("out");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    while (spawned == 0 && waitpid(child, &status, 0) < 0) {
    }
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output_ = ReadFile(out);
    EXPECT_EQ(ReadFile(Scratch("assertions.log")), "") << output_;
    return exitCode_ != kNoSandbox;
  }

  int ExitCode() const { return exitCode_; }
  const std::string& Output() const { return output_; }
  bool Printed(const std::string& line) const {
    for (const std::string& printed : Lines(output_)) {
      if (printed == line) return true;
    }
    return false;
  }
  // The codes of the error chain printed for the first failure of `step`.
  std::vector<std::uint32_t> ChainOf(const std::string& step) const {
    std::vector<std::uint32_t> codes;
    bool in = false;
    for (const std::string& line : Lines(output_)) {
      unsigned code = 0;
      if (line == "host: " + step + ": failed") {
        in = codes.empty();
      } else if (in && std::sscanf(line.c_str(), "host:   0x%X ", &code) == 1) {
        codes.push_back(code);
      } else {
        in = false;
      }
    }
    return codes;
  }
  // "path kind mode size" lines of what the run left below /var/lib.
  std::vector<std::string> VarLib() const { return Lines(ReadFile(Scratch("var-lib"))); }
  std::size_t Requests(const std::string& method) const {
    std::size_t count = 0;
    for (const auto& request : server_.Requests()) count += request.method == method;
    return count;
  }

 private:
  struct Descriptor {
    int fd = -1;
    ~Descriptor() {
      if (fd >= 0) close(fd);
    }
  };

  FileTest::ScratchDir scratch_;
  // Before the server, whose listener writes to it: it closes once the server has ended.
  Descriptor cancelPipe_;
  HttpServer server_;
  int exitCode_ = -1;
  std::string output_;
};

inline std::vector<std::string> CreateStep(const std::string& seq, const std::string& version,
                                           const std::string& url,
                                           const std::string& guid = kGuid) {
  return {"create", "seq=" + seq, "guid=" + guid, "version=" + version, "url=" + url};
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

#define RUN_OR_SKIP(scenario, ...) \
  if (!(scenario).Run(__VA_ARGS__)) GTEST_SKIP() << "no sandbox (the tests need root)"

}  // namespace E2e
