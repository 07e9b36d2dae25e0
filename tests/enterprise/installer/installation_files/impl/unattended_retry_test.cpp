// Tests of the unattended retry policy, its pauses recorded instead of slept.
#include "enterprise/installer/installation_files/impl/unattended_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace EnterpriseInstaller {
namespace {

// Counts how often UnattendedRetry allows another attempt for a URL, with a recorded pause in
// place of a real one. The function handed to the policy points back to this object, so a test
// declares the recorder before the policy and it outlives it.
struct Recorded {
  std::vector<std::uint32_t> pauses;
  UnattendedRetry::Pause Pause() {
    return [this](std::uint32_t milliseconds) { pauses.push_back(milliseconds); };
  }
};

TEST(UnattendedRetry, AllowsTheMaximumPerUrlEachAfterThePause) {
  Recorded recorded;
  UnattendedRetry retry(30, 1000, recorded.Pause());
  for (int failure = 1; failure <= 30; ++failure) {
    ASSERT_TRUE(retry.ShouldRetry("http://a/f")) << failure;
    // One more pause after each allowed attempt shows that it was taken before ShouldRetry
    // returned.
    ASSERT_EQ(recorded.pauses.size(), static_cast<std::size_t>(failure));
  }
  EXPECT_FALSE(retry.ShouldRetry("http://a/f"));
  // Asking again after a refusal neither restarts the count nor pauses.
  EXPECT_FALSE(retry.ShouldRetry("http://a/f"));
  EXPECT_EQ(recorded.pauses, std::vector<std::uint32_t>(30, 1000)) << "no pause once refused";

  EXPECT_TRUE(retry.ShouldRetry("http://b/f")) << "another URL starts at 1";
  // Only the current URL's count is kept: asking for b dropped the 30 failures of a.
  EXPECT_TRUE(retry.ShouldRetry("http://a/f")) << "and so does the first one again";
  // 30 pauses for the first URL, and one for each of the two restarts.
  EXPECT_EQ(recorded.pauses.size(), 32u);
}

TEST(UnattendedRetry, MaximumZeroNeverRetries) {
  Recorded recorded;
  // With a maximum of 0 even the first failure is over the limit, so no pause is taken.
  UnattendedRetry retry(0, 1000, recorded.Pause());
  EXPECT_FALSE(retry.ShouldRetry("http://a/f"));
  EXPECT_FALSE(retry.ShouldRetry("http://a/f"));
  EXPECT_TRUE(recorded.pauses.empty());
}

}  // namespace
}  // namespace EnterpriseInstaller
