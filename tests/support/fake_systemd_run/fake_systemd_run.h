// What the fake `systemd-run` of the tests recorded, and how it is told what to do.
//
// The fake is bound over the real program's path inside a private mount namespace, so it
// cannot be given options of its own: it reads its mode and its record file from the
// environment, which the code under test passes on to the programs it starts.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport::FakeSystemdRun {

// "inline0": runs `/bin/bash -c` with the text after "-c" and the words after it, waits for
// it and exits 0.
// "exit<N>": exits with N at once. "killed": ends itself with SIGKILL.
inline constexpr const char* kModeVariable = "WENDREL_FAKE_SYSTEMD_RUN_MODE";
// The file every call appends its argument vector to.
inline constexpr const char* kRecordVariable = "WENDREL_FAKE_SYSTEMD_RUN_RECORD";

// One call per entry, each the argument vector from argv[0] on.
using Calls = std::vector<std::vector<std::string>>;

// A call is written as "<argc>\n" followed by "<length>:<bytes>\n" per argument, so that any
// byte, a line feed included, survives.
inline Calls ReadCalls(const std::string& recordPath) {
  Calls calls;
  std::FILE* file = std::fopen(recordPath.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return calls;
    throw std::runtime_error("cannot open " + recordPath);
  }
  std::size_t argc = 0;
  while (std::fscanf(file, "%zu\n", &argc) == 1) {
    std::vector<std::string>& call = calls.emplace_back();
    for (std::size_t i = 0; i < argc; ++i) {
      std::size_t length = 0;
      if (std::fscanf(file, "%zu:", &length) != 1) break;
      std::string argument(length, '\0');
      if (length != 0 && std::fread(argument.data(), 1, length, file) != length) break;
      if (std::fgetc(file) != '\n') break;
      call.push_back(std::move(argument));
    }
  }
  std::fclose(file);
  return calls;
}

}  // namespace TestSupport::FakeSystemdRun
