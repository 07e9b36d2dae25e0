// Tests of the progress reporters of libcurl transfers.
#include "enterprise/installer/installation_files/impl/progress_reporter.h"

#include <gtest/gtest.h>

#include <vector>

namespace EnterpriseInstaller {
namespace {

// Drives the progress reporters through ForwardProgress with the arguments of libcurl's progress
// callback: the reporter, then total and current bytes of the download and of the upload. A result
// other than 0 makes libcurl abort the transfer. The recorder keeps each percentage, so the tests
// see when a report was made as well as its value.
class RecordingProgress final : public ProgressCallback {
 public:
  void Notify() override {}
  void OnProgress(std::uint32_t percent, const Common::String&) override {
    percents.push_back(percent);
  }
  std::vector<std::uint32_t> percents;
};

TEST(InternalProgressReporterTest, CountsWhatEachTransferAddsIntoTheJobsPercentage) {
  RecordingProgress progress;
  Common::Event cancel(false, false);
  // The reporter adds to this variable by reference, so the count carries on from file to file of
  // a job.
  std::uint64_t done = 100;  // an earlier file of the same job
  InternalProgressReporter reporter(progress, u"file", 1000, done, cancel);
  EXPECT_EQ(ForwardProgress(&reporter, 0, 0, 0, 0), 0);
  EXPECT_EQ(ForwardProgress(&reporter, 900, 250, 0, 0), 0);
  EXPECT_EQ(ForwardProgress(&reporter, 900, 250, 0, 0), 0);  // nothing new
  EXPECT_EQ(ForwardProgress(&reporter, 900, 400, 0, 0), 0);
  reporter.StartTransfer();  // a retry counts from 0 again
  EXPECT_EQ(ForwardProgress(&reporter, 500, 500, 0, 0), 0);
  // 100 + 250 of 1000 gives 35, and the repeated 250 adds nothing and is not reported. 400 adds
  // 150, which makes 500 and 50 percent. After StartTransfer the 500 counts in full, giving 1000
  // and 100 percent.
  EXPECT_EQ(progress.percents, (std::vector<std::uint32_t>{35, 50, 100}));
  EXPECT_EQ(done, 1000u);
}

TEST(InternalProgressReporterTest, ASignalledEventAbortsOnceAndIsCleared) {
  RecordingProgress progress;
  Common::Event cancel(false, false);
  std::uint64_t done = 0;
  // The job's total is 0, so no percentage can be computed and 0 is reported.
  InternalProgressReporter reporter(progress, u"file", 0, done, cancel);
  cancel.Set();
  // The aborting call still reports its progress, which is why two percentages are expected below.
  EXPECT_EQ(ForwardProgress(&reporter, 0, 10, 0, 0), 1);
  EXPECT_EQ(ForwardProgress(&reporter, 0, 20, 0, 0), 0);
  EXPECT_EQ(progress.percents, (std::vector<std::uint32_t>{0, 0}));  // no total, no share
}

TEST(CancellableProgressReporterTest, AbortsOnlyWhileTheEventIsSignalled) {
  Common::Event cancel(false, false);
  CancellableProgressReporter reporter(cancel);
  EXPECT_EQ(ForwardProgress(&reporter, 0, 0, 0, 0), 0);
  cancel.Set();
  EXPECT_EQ(ForwardProgress(&reporter, 0, 0, 0, 0), 1);
  // The check before consumed the signal, so a later transfer is not aborted by the same request.
  EXPECT_EQ(ForwardProgress(&reporter, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace EnterpriseInstaller
