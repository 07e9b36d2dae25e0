// Tests of the poller thread that reports changes of watched POSIX directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/common/unix/event.h"
#include "core/file/unix/posix_dir.h"
#include "core/file/unix/posix_notification.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::ScratchDir;

// Changes the modification time of scratch directories, or removes and recreates them, and waits
// on events that a recording subscriber sets when the poller thread calls it. The tests keep in
// step with that thread through its poll counter instead of sleeping. Waits for something that
// must happen use one long timeout, so a stuck poller fails a test rather than hanging it. A wait
// of zero asks whether an event is set at this moment.
constexpr std::uint32_t kTimeout = 20000;

// Whole seconds given by the caller keep successive changes distinct, however coarse the time
// stamps of the file system are. A failed assertion leaves only this helper, not the test that
// called it.
void SetModificationTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The optional event is set by the destructor, which lets a test see when the last reference goes.
// It must therefore outlive the recorder.
class Recorder final : public dir_notification {
 public:
  explicit Recorder(Common::Event* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Recorder() override {
    if (destroyed_ != nullptr) destroyed_->Set();
  }

  void OnDirChanged(i_dir& dir) override {
    const char16_t* path = dir.GetDirPath();
    lastPath = path != nullptr ? path : u"";
    if (block) {
      // The first event tells the test that the call is in progress, the second holds the poller
      // thread here until the test has acted.
      entered.Set();
      EXPECT_TRUE(release.Wait(kTimeout));
      dir.ResumeNotification();
    }
    // The path and the count are stored before the event is set, so a test woken by it reads
    // finished values.
    ++reports;
    reported.Set();
  }

  std::atomic<int> reports{0};
  std::u16string lastPath;
  bool block = false;
  // Tests wait on this twice and expect a new report each time, so a wait has to use up the
  // signal.
  Common::Event reported{false, false};
  Common::Event entered{false, false};
  Common::Event release{false, false};

 private:
  Common::Event* destroyed_;
};

class NotificationTest : public ::testing::Test {
 protected:
  std::string MakeDir(const std::string& name) {
    const std::string path = scratch / name;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    return path;
  }
  // Waits until `count` more polls have been made.
  static void WaitForPolls(std::uint64_t count) {
    // The target is relative to the counter as it stands now, so polls made earlier do not count
    // towards it.
    ASSERT_TRUE(Detail::WaitForPollsForTesting(Detail::GetPollCountForTesting() + count, kTimeout));
  }

  ScratchDir scratch;
};

TEST(NotificationPeriod, FollowsTheNumberOfWatches) {
  const struct {
    std::uint32_t count;
    // A second is divided among the watches, but never below 100 ms: 1000 / 3 gives 333, while
    // 1000 / 20 would give 50 and is raised to 100. No watches gives the full 1000 instead of a
    // division by zero.
    std::uint32_t period;
  } cases[] = {{1, 1000}, {3, 333}, {10, 100}, {20, 100}, {0, 1000}};
  for (const auto& c : cases) {
    EXPECT_EQ(Detail::NotificationPeriodMs(c.count), c.period) << c.count << " watches";
  }
}

TEST_F(NotificationTest, FirstPollIsTheBaselineAndReportsAreOneShotUntilResumed) {
  const std::string watchedPath = MakeDir("w");
  posix_dir watched(watchedPath);
  // A second watch keeps the poller going while the first is out of the ring.
  posix_dir other(MakeDir("other"));
  auto recorder = MakeDirNotification<Recorder>();
  auto quiet = MakeDirNotification<Recorder>();

  // With polling paused, the change to 1000 surely comes before the first poll and becomes part of
  // the baseline. Otherwise a quick first poll could see the old time and report the change.
  Detail::PausePollingForTesting(true);
  ASSERT_TRUE(watched.EnableNotification(recorder.get()));
  ASSERT_TRUE(other.EnableNotification(quiet.get()));
  SetModificationTime(watchedPath, 1000);  // before the first poll
  Detail::PausePollingForTesting(false);
  WaitForPolls(4);  // two rounds
  EXPECT_EQ(recorder->reports, 0);

  SetModificationTime(watchedPath, 2000);
  ASSERT_TRUE(recorder->reported.Wait(kTimeout));
  EXPECT_EQ(recorder->lastPath, watched.GetDirPath());

  SetModificationTime(watchedPath, 3000);  // not reported while out of the ring
  WaitForPolls(2);
  EXPECT_EQ(recorder->reports, 1);
  // The state last seen is the one of 2000, so the change to 3000 made in between still differs
  // after resuming and gives the second report.
  watched.ResumeNotification();
  ASSERT_TRUE(recorder->reported.Wait(kTimeout));
  EXPECT_EQ(recorder->reports, 2);
  EXPECT_EQ(quiet->reports, 0);

  EXPECT_TRUE(watched.EnableNotification(nullptr));
  EXPECT_TRUE(other.EnableNotification(nullptr));
}

TEST_F(NotificationTest, RemovalIsReportedOnceAndRecreationAfterResuming) {
  const std::string path = MakeDir("w");
  posix_dir watched(path);
  auto recorder = MakeDirNotification<Recorder>();
  // Read before the watch starts, so the first poll cannot slip by uncounted. That poll must see
  // the directory, or its absence would become the baseline and the removal would go unreported.
  const std::uint64_t polls = Detail::GetPollCountForTesting();
  ASSERT_TRUE(watched.EnableNotification(recorder.get()));
  ASSERT_TRUE(Detail::WaitForPollsForTesting(polls + 1, kTimeout));

  ASSERT_EQ(rmdir(path.c_str()), 0);
  ASSERT_TRUE(recorder->reported.Wait(kTimeout));
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  // The last state seen is a missing directory, so finding it again counts as a change.
  watched.ResumeNotification();
  ASSERT_TRUE(recorder->reported.Wait(kTimeout));
  EXPECT_EQ(recorder->reports, 2);
}

TEST_F(NotificationTest, SecondSubscriberReplacesTheFirst) {
  posix_dir watched(MakeDir("w"));
  Common::Event firstGone(true, false);
  Common::Event secondGone(true, false);
  auto first = MakeDirNotification<Recorder>(&firstGone);
  auto second = MakeDirNotification<Recorder>(&secondGone);
  ASSERT_TRUE(watched.EnableNotification(first.get()));
  ASSERT_TRUE(watched.EnableNotification(second.get()));
  // The watch gave up its reference when the second subscriber came, so this was the last one and
  // the object dies at once.
  first.reset();
  EXPECT_TRUE(firstGone.Wait(0));
  // Here the watch still holds a reference, which keeps the object alive until the watch is ended
  // below.
  second.reset();
  EXPECT_FALSE(secondGone.Wait(0));
  EXPECT_TRUE(watched.EnableNotification(nullptr));
  EXPECT_TRUE(secondGone.Wait(0));

  posix_dir unwatched(scratch.Path());
  EXPECT_TRUE(unwatched.EnableNotification(nullptr));
  EXPECT_TRUE(unwatched.GetLastError().IsSuccess());
}

TEST_F(NotificationTest, WatchEndedDuringTheCallIsFreedAfterIt) {
  const std::string path = MakeDir("w");
  auto watched = std::make_unique<posix_dir>(path);
  Common::Event gone(true, false);
  auto recorder = MakeDirNotification<Recorder>(&gone);
  // Set before the watch starts, because the poller thread reads this plain field without a lock.
  recorder->block = true;
  Recorder& subscriber = *recorder;
  const std::uint64_t polls = Detail::GetPollCountForTesting();
  ASSERT_TRUE(watched->EnableNotification(recorder.get()));
  recorder.reset();
  ASSERT_TRUE(Detail::WaitForPollsForTesting(polls + 1, kTimeout));

  SetModificationTime(path, 5000);
  ASSERT_TRUE(subscriber.entered.Wait(kTimeout));
  // This must return while the callback is still blocked: if it waited for the call to end, the
  // release below would never be reached. The running call keeps the subscriber alive.
  watched.reset();
  EXPECT_FALSE(gone.Wait(0));
  // The subscriber resumes through its temporary object after the watcher is gone.
  subscriber.release.Set();
  // The last reference goes on the poller thread once the callback has returned, hence a real
  // wait.
  EXPECT_TRUE(gone.Wait(kTimeout));
}

}  // namespace
