// Tests of SafeClose and SafeFClose under each close policy, read at load in child processes.
#include "core/common/safe_close.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

namespace Common {
namespace {

using Detail::SafeClosePolicy;

// The policy is read at load, so each case runs in a fresh program with the variable set.
class SafeCloseTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { SetPolicyText(std::nullopt); }

  static void SetPolicyText(const std::optional<std::string>& text) {
    if (text) {
      setenv("ORVANTA_SAFE_CLOSE", text->c_str(), 1);
    } else {
      unsetenv("ORVANTA_SAFE_CLOSE");
    }
  }

  // Exits with 0 when a second close of one descriptor fails with EBADF.
  [[noreturn]] static void CloseTwiceAndExit() {
    const int descriptor = open("/dev/null", O_RDONLY);
    if (SafeClose(descriptor) != 0) std::_Exit(2);
    const int result = SafeClose(descriptor);
    std::_Exit(result == -1 && errno == EBADF ? 0 : 1);
  }
};

TEST_F(SafeCloseTest, PolicyFollowsTheVariable) {
  struct Case {
    std::optional<std::string> text;
    SafeClosePolicy expected;
  };
  const Case cases[] = {
      {std::nullopt, SafeClosePolicy::Abort},  {"abort", SafeClosePolicy::Abort},
      {"break abort", SafeClosePolicy::Break}, {"break", SafeClosePolicy::Break},
      {"", SafeClosePolicy::Ignore},           {"none", SafeClosePolicy::Ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detail::ParseSafeClosePolicy(c.text ? c.text->c_str() : nullptr), c.expected);
  }
  SetPolicyText("break abort");
  EXPECT_EXIT(std::_Exit(static_cast<int>(Detail::GetSafeClosePolicy())),
              testing::ExitedWithCode(2), "");
}

TEST_F(SafeCloseTest, DoubleCloseActsOnThePolicy) {
  SetPolicyText("ignore");
  EXPECT_EXIT(CloseTwiceAndExit(), testing::ExitedWithCode(0), "");
  SetPolicyText(std::nullopt);
  EXPECT_EXIT(CloseTwiceAndExit(), testing::KilledBySignal(SIGABRT), "");
  SetPolicyText("break");
  EXPECT_EXIT(CloseTwiceAndExit(), testing::KilledBySignal(SIGTRAP), "");
}

TEST_F(SafeCloseTest, SuspendedCheckReturnsTheFailureUnderEveryPolicy) {
  for (const std::optional<std::string>& text :
       {std::optional<std::string>(), std::optional<std::string>("break"),
        std::optional<std::string>("none")}) {
    SetPolicyText(text);
    EXPECT_EXIT(
        {
          SuspendSafeClose();
          CloseTwiceAndExit();
        },
        testing::ExitedWithCode(0), "")
        << text.value_or("(unset)");
  }
  // Resumed, the default policy applies again.
  SetPolicyText(std::nullopt);
  EXPECT_EXIT(
      {
        SuspendSafeClose();
        ResumeSafeClose();
        CloseTwiceAndExit();
      },
      testing::KilledBySignal(SIGABRT), "");
}

TEST_F(SafeCloseTest, FailedFinalWriteIsReturnedToTheCaller) {
  std::FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  std::fputs("does not fit", stream);
  errno = 0;
  EXPECT_EQ(SafeFClose(stream), EOF);
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
}  // namespace Common
