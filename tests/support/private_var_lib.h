// Runs test code in a child process that sees an empty tmpfs of its own at "/var/lib".
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace TestSupport {
namespace Detail {

// Runs `body` in a forked child once `isolate` has made the child's private view, and tells
// whether the child had test failures. The child never runs `body` without that view: it ends
// when `isolate` answers false, and the result then says `why`.
inline ::testing::AssertionResult InIsolatedChild(const std::function<bool()>& isolate,
                                                  const char* why,
                                                  const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    if (!isolate()) _exit(2);
    try {
      body();
    } catch (...) {
      ADD_FAILURE() << "the code in the private namespace threw";
    }
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionFailure() << "the child failed (status " << status << ")";
}

}  // namespace Detail

// Code that works on the machine's fixed directories runs in a private mount namespace, so
// that nothing it creates or removes reaches the real "/var/lib". The child reports its
// own test failures on its output; the result says whether it had any. The child never
// touches the real directory: it ends before `body` when the namespace cannot be made.
inline ::testing::AssertionResult InPrivateVarLib(const std::function<void()>& body) {
  return Detail::InIsolatedChild(
      [] {
        return unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") == 0;
      },
      "no private mount namespace with a tmpfs at /var/lib (the tests need root)", body);
}

}  // namespace TestSupport
