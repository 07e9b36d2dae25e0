// Tests of the POSIX file over descriptors of the Linux-support stand-in.
#include "core/file/unix/posix_file.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "core/include/file/file_error.h"
#include "core/include/file/file_requests.h"
#include "ext/include/tarnix_supp/tarnix_supp.h"
#include "host/tarnix_supp/test_control.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using FileTest::IsLockableByOtherProcess;
using FileTest::ScratchDir;

// Runs posix_file over real descriptors: files in a scratch directory, /dev/full, and pipes.
// OpenFile opens the descriptor and hands it to the file object, which closes it on destruction;
// its last argument chooses between manual range locks and whole-file locking. A failed operation
// stores its error in the file, and further work apart from seeking is refused until TakeLastError
// has removed it, so tests that go on after a failure take the error first. Lock checks ask
// another process, and a signal sent to a blocked thread tests that interrupted calls are resumed.
std::unique_ptr<posix_file> OpenFile(const std::string& path, int flags, bool manualLocking) {
  const int fd = TarnixOpen(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<posix_file>(fd, manualLocking);
}

std::uint32_t CodeOf(FileErrorCode code) { return ToCode(code); }

// The file error holds the errno one level down, in a nested POSIX error.
void ExpectPosixCause(const Common::Error& error, int errnoValue) {
  EXPECT_EQ(error.GetSubError().GetCode(), Common::kPosixErrorCode);
  EXPECT_EQ(error.GetSubError().GetNumberField("code"), errnoValue);
}

// Whether the thread is asleep in the kernel, as a blocking read or write of a pipe is.
bool IsAsleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The thread name stands in parentheses and may itself hold spaces or parentheses, so the last
  // one is searched for. In "12 (a b) S 1" it is at index 7, and the state letter follows at 9. If
  // the thread is gone, the text is empty and the answer is false.
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Raised by the signal handler, where a lock-free atomic may be used. It is not reset between
// uses, so waiters compare it with an earlier value.
std::atomic<int> g_interrupts{0};

// Runs `blocking` on a thread, interrupts it once by a signal while it is blocked, waits
// until it is blocked again, then calls `unblock`.
void InterruptOnceWhileBlocked(const std::function<void()>& blocking,
                               const std::function<void()>& unblock) {
  struct sigaction action {};
  action.sa_handler = [](int) { g_interrupts.fetch_add(1); };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked call fails with EINTR
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
  std::atomic<pid_t> tid{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    // Published before the blocking call, since the main thread needs the id to see when this
    // thread has fallen asleep.
    tid = gettid();
    blocking();
    finished = true;
  });
  // One deadline covers all the waits below, so a condition that does not come true fails the test
  // after 30 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto waitUntil = [&](const std::function<bool()>& condition) {
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Asked once more after the loop, so a timeout gives false unless the condition has just come
    // true.
    return condition();
  };
  const int before = g_interrupts.load();
  // The signal must arrive while the call is blocked. Sent earlier, the handler would run without
  // interrupting anything, and the test would show nothing.
  EXPECT_TRUE(waitUntil([&] { return tid.load() != 0 && IsAsleep(tid.load()); }));
  pthread_kill(worker.native_handle(), SIGUSR1);
  EXPECT_TRUE(waitUntil([&] { return g_interrupts.load() > before; }));
  // Once the handler has run, the thread either sleeps in the resumed call or has returned from
  // it; waiting for either keeps the next check from running too early.
  EXPECT_TRUE(waitUntil([&] { return finished.load() || IsAsleep(tid.load()); }));
  EXPECT_FALSE(finished.load()) << "the interrupted call was not resumed";
  // The checks above do not return on failure, so this point is reached and the worker can be
  // joined. Leaving the function with a joinable std::thread would end the process.
  unblock();
  worker.join();
  sigaction(SIGUSR1, &saved, nullptr);
}

class PosixFileTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
};

TEST_F(PosixFileTest, ReadStopsAtEndWithoutError) {
  auto file = OpenFile(scratch_.WriteFile("f", "0123456789"), O_RDONLY, true);
  ASSERT_NE(file, nullptr);
  char buffer[10];
  // Starts at 7, so that a read of no bytes must be seen to set it to 0.
  std::uint64_t count = 7;
  EXPECT_TRUE(file->Read(buffer, 0, count));
  EXPECT_EQ(count, 0u);

  // From position 6 of 10, a request for 10 bytes gets the 4 that are left and still succeeds. The
  // end of the file is told by the count alone.
  file->Seek(6);
  EXPECT_TRUE(file->Read(buffer, 10, count));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_TRUE(file->Read(buffer, 10, count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(file->GetLastError().IsSuccess());
}

TEST_F(PosixFileTest, WriteToFullDeviceFailsWithNoSpace) {
  // The Linux device /dev/full refuses writes with ENOSPC, which gives a full disk without filling
  // one.
  auto file = OpenFile("/dev/full", O_WRONLY, true);
  ASSERT_NE(file, nullptr);
  std::uint64_t count = 1;
  EXPECT_FALSE(file->Write("abc", 3, count));
  EXPECT_EQ(count, 0u);
  const Common::Error error = TakeLastError(*file);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::NoSpace));
  ExpectPosixCause(error, ENOSPC);
}

TEST_F(PosixFileTest, WritePastSizeLimitKeepsCountAndFailsWithNoSpace) {
  const std::string path = scratch_ / "limited";
  auto file = OpenFile(path, O_WRONLY | O_CREAT, true);
  ASSERT_NE(file, nullptr);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
  // EFBIG instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // The hard limit stays as it was, so the soft one can be raised again afterwards without
  // privileges.
  limited.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string data(300, 'x');
  std::uint64_t count = 0;
  // The result is kept and checked after the limit is restored, because the limit holds for the
  // whole process and would also hit files the test framework writes.
  const bool written = file->Write(data.data(), data.size(), count);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  // Of 300 bytes the first 100 fit, and the attempt to write the rest fails. The count still tells
  // how much reached the file.
  EXPECT_EQ(count, 100u);
  const Common::Error error = TakeLastError(*file);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::NoSpace));
  ExpectPosixCause(error, EFBIG);
}

TEST_F(PosixFileTest, StoredFailureBlocksEverythingButSeeks) {
  const std::string path = scratch_.WriteFile("f", "abcdef");
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  auto file = OpenFile(path, O_WRONLY, true);
  ASSERT_NE(file, nullptr);
  char buffer[4];
  std::uint64_t count = 5;
  EXPECT_FALSE(file->Read(buffer, 4, count));  // a write-only descriptor refuses reads
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(file->GetLastError().GetCode(), CodeOf(FileErrorCode::ReadFailed));
  ExpectPosixCause(file->GetLastError(), EBADF);

  // From here on the read failure is stored, and each operation up to IOCTL must be refused before
  // it touches the file. The unchanged times, content and lock state below prove it.
  EXPECT_FALSE(file->Write("xyz", 3, count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(file->Truncate(1));
  EXPECT_FALSE(file->Flush());
  EXPECT_FALSE(file->LockExclusive(0, 0, false));
  EXPECT_FALSE(file->Unlock(0, 0));
  FileTimesRequest times{{FileTimesRequest::kCode}, 1000, 0, 1000};
  EXPECT_FALSE(file->IOCTL(times));
  // Seeks still work and give the new position: 4, then 4 - 1 = 3, then the end at 6. They do not
  // clear the stored error either.
  EXPECT_EQ(file->Seek(4), 4u);
  EXPECT_EQ(file->SeekCurrent(-1), 3u);
  EXPECT_EQ(file->SeekEnd(0), 6u);

  EXPECT_EQ(file->GetLastError().GetCode(), CodeOf(FileErrorCode::ReadFailed));
  EXPECT_TRUE(IsLockableByOtherProcess(path));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(FileTest::ReadWholeFile(path), "abcdef");

  // Taking the error out also clears it, after which the same file object works again.
  TakeLastError(*file);
  EXPECT_TRUE(file->Truncate(2));
  EXPECT_EQ(FileTest::ReadWholeFile(path), "ab");
}

TEST_F(PosixFileTest, SeekFailureIsStoredAndAnswersZero) {
  auto file = OpenFile(scratch_.WriteFile("f", "abc"), O_RDONLY, true);
  ASSERT_NE(file, nullptr);
  // Ten bytes before the start is no valid position. The 0 answered is also a real position, so
  // the stored error is what marks the failure.
  EXPECT_EQ(file->SeekCurrent(-10), 0u);
  const Common::Error error = TakeLastError(*file);
  EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::SeekFailed));
  ExpectPosixCause(error, EINVAL);
  EXPECT_EQ(file->Size(), 3u);
}

TEST_F(PosixFileTest, RangeLockHeldByAnotherProcessFailsWithLockFailed) {
  const std::string path = scratch_.WriteFile("locked", "data");
  auto file = OpenFile(path, O_RDWR, true);
  ASSERT_NE(file, nullptr);
  {
    FileTest::ForeignLock foreign(path);
    ASSERT_TRUE(foreign.IsLocked());
    EXPECT_FALSE(file->LockShared(0, 4, false));
    const Common::Error error = TakeLastError(*file);
    EXPECT_EQ(error.GetCode(), CodeOf(FileErrorCode::LockFailed));
    EXPECT_EQ(error.GetMessage(), GetFileErrorMessage(FileErrorCode::LockFailed));
    // POSIX lets a refused lock report either errno, so both are accepted.
    const int errnoValue = static_cast<int>(error.GetSubError().GetNumberField("code"));
    EXPECT_TRUE(errnoValue == EAGAIN || errnoValue == EACCES) << errnoValue;
  }
  // The foreign lock ended with the scope above. A length of 0 stands for everything from the
  // offset to the end of the file.
  EXPECT_TRUE(file->LockExclusive(0, 0, false));
  EXPECT_FALSE(IsLockableByOtherProcess(path));
  EXPECT_TRUE(file->Unlock(0, 0));
  EXPECT_TRUE(IsLockableByOtherProcess(path));
  EXPECT_TRUE(file->GetLastError().IsSuccess());
}

TEST_F(PosixFileTest, RefusedLockKeepsLockFailedForPermissionErrnos) {
  auto file = OpenFile(scratch_.WriteFile("f", "x"), O_RDWR, true);
  ASSERT_NE(file, nullptr);
  // EACCES and EPERM become AccessDenied elsewhere, but for a lock they keep LockFailed. ENOMEM is
  // mapped as usual.
  for (const int errnoValue : {EACCES, EPERM, ENOMEM}) {
    SCOPED_TRACE(errnoValue);
    HostTest::FailNextTarnixCall(HostTest::TarnixCall::kRangeLock, errnoValue);
    EXPECT_FALSE(file->LockExclusive(0, 1, true));
    const Common::Error error = TakeLastError(*file);
    EXPECT_EQ(error.GetCode(), errnoValue == ENOMEM ? CodeOf(FileErrorCode::OutOfMemory)
                                                    : CodeOf(FileErrorCode::LockFailed));
    ExpectPosixCause(error, errnoValue);
  }
}

TEST_F(PosixFileTest, RangeLocksDoNothingUnderWholeFileLocking) {
  const std::string path = scratch_.WriteFile("f", "x");
  auto file = OpenFile(path, O_RDWR, false);
  ASSERT_NE(file, nullptr);
  // Serves as a tripwire: if the file passed the lock request on to the system, this failure would
  // hit it.
  HostTest::FailNextTarnixCall(HostTest::TarnixCall::kRangeLock, EACCES);
  EXPECT_TRUE(file->LockExclusive(0, 0, false));
  EXPECT_TRUE(file->GetLastError().IsSuccess());
  // The planned failure was not used up by the call above.
  struct flock record {};
  record.l_type = F_UNLCK;
  // Unlocking a file without locks would normally succeed, so a failure must be the planned one.
  // The call also uses it up, so that it cannot hit a later test.
  EXPECT_NE(TarnixRangeLock(file->GetDescriptor(), F_SETLK, &record), 0);
  EXPECT_TRUE(IsLockableByOtherProcess(path));
}

TEST_F(PosixFileTest, FileTimesAreSplitIntoSecondsAndMicroseconds) {
  const std::string path = scratch_.WriteFile("f", "x");
  auto file = OpenFile(path, O_RDWR, true);
  ASSERT_NE(file, nullptr);
  // Milliseconds are split for the system: 1500 becomes a modification time of 1 s and 500000 µs,
  // and 2999 an access time of 2 s and 999000 µs. The 77 shows in neither.
  FileTimesRequest times{{FileTimesRequest::kCode}, 1500, 77, 2999};
  EXPECT_TRUE(file->IOCTL(times));
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1);
  EXPECT_EQ(status.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(status.st_atim.tv_sec, 2);
  EXPECT_EQ(status.st_atim.tv_nsec, 999000000);
}

TEST_F(PosixFileTest, AppendModeMakesWritesGoToTheEnd) {
  const std::string path = scratch_.WriteFile("f", "abc");
  auto file = OpenFile(path, O_WRONLY, true);
  ASSERT_NE(file, nullptr);
  AppendModeRequest append{{AppendModeRequest::kCode}};
  EXPECT_TRUE(file->IOCTL(append));
  // The position is put at the start on purpose; in append mode the write still lands after "abc".
  file->Seek(0);
  EXPECT_TRUE(file->Write("de", 2));
  EXPECT_EQ(FileTest::ReadWholeFile(path), "abcde");
}

TEST_F(PosixFileTest, PassThroughReportsInRequestAndUnknownCodesAreNotSupported) {
  auto file = OpenFile(scratch_.WriteFile("f", "x"), O_RDONLY, true);
  ASSERT_NE(file, nullptr);
  PassThroughIoctlRequest request{{PassThroughIoctlRequest::kCode}, 0x7FFFFF01u, 0, 0, 0};
  // The call succeeds although the ioctl itself failed. A caller has to look at the result and
  // errno in the request, as nothing is stored in the file.
  EXPECT_TRUE(file->IOCTL(request));
  EXPECT_EQ(request.result, -1);
  EXPECT_EQ(request.errnoValue, ENOTTY);
  EXPECT_TRUE(file->GetLastError().IsSuccess());

  IoctlRequest unknown{MakeIoctlCode("SMUF")};
  EXPECT_FALSE(file->IOCTL(unknown));
  EXPECT_EQ(TakeLastError(*file).GetCode(), CodeOf(FileErrorCode::NotSupported));
}

TEST_F(PosixFileTest, DeallocatedRangeReadsAsZerosAndKeepsSize) {
  const std::string path = scratch_.WriteFile("f", std::string(65536, 'x'));
  auto file = OpenFile(path, O_RDWR, true);
  ASSERT_NE(file, nullptr);
  DeallocateRangeRequest range{{DeallocateRangeRequest::kCode}, 0, 32768};
  // Skipping is allowed for NotSupported alone; another error fails the test.
  if (!file->IOCTL(range)) {
    const Common::Error error = TakeLastError(*file);
    ASSERT_EQ(error.GetCode(), CodeOf(FileErrorCode::NotSupported));
    GTEST_SKIP() << "the file system cannot punch holes";
  }
  const std::string content = FileTest::ReadWholeFile(path);
  // Giving back the first half must not shorten the file: 32768 zero bytes are followed by 32768
  // times "x".
  ASSERT_EQ(content.size(), 65536u);
  EXPECT_EQ(content.substr(0, 32768), std::string(32768, '\0'));
  EXPECT_EQ(content.substr(32768), std::string(32768, 'x'));
}

TEST_F(PosixFileTest, SectorOfAHoleIsAllOnes) {
  const std::string path = scratch_ / "sparse";
  auto file = OpenFile(path, O_RDWR | O_CREAT, true);
  ASSERT_NE(file, nullptr);
  // Growing a file by truncation writes no data, so the whole 1 MiB is a hole.
  ASSERT_TRUE(file->Truncate(1 << 20));
  file->Seek(4096 * 8);
  SectorRequest sector{{SectorRequest::kCode}, 0, 0, 9};
  if (!file->IOCTL(sector)) {
    const Common::Error error = TakeLastError(*file);
    ASSERT_EQ(error.GetCode(), CodeOf(FileErrorCode::NotSupported));
    GTEST_SKIP() << "the file system has no block map";
  }
  // All bits set stands for no sector on the device, as sector 0 could be a real one. The length
  // is still answered.
  EXPECT_EQ(sector.sector, ~std::uint64_t{0});
  EXPECT_GT(sector.sectorCount, 0u);
  EXPECT_EQ(sector.flags, 0u);
}

TEST_F(PosixFileTest, InterruptedReadAndWriteAreResumed) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The two objects take over the ends of the pipe and close them when the test ends.
  posix_file reader(fds[0], true);
  posix_file writer(fds[1], true);
  char buffer[3] = {};
  std::uint64_t count = 0;
  bool read = false;
  // The pipe is empty, so the read sleeps until the writer delivers its 3 bytes.
  InterruptOnceWhileBlocked([&] { read = reader.Read(buffer, 3, count); },
                            [&] { ASSERT_TRUE(writer.Write("abc", 3)); });
  EXPECT_TRUE(read);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");

  const int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string fill(static_cast<std::size_t>(capacity), 'f');
  // Fills the pipe to exactly its capacity, so that the next write finds no room and blocks.
  ASSERT_TRUE(writer.Write(fill.data(), fill.size()));
  bool written = false;
  InterruptOnceWhileBlocked([&] { written = writer.Write("xyz", 3, count); },
                            [&] {
                              std::string drained(fill.size(), '\0');
                              // Takes out just the filling, which makes room for the waiting
                              // "xyz".
                              ASSERT_TRUE(reader.Read(drained.data(), drained.size()));
                            });
  EXPECT_TRUE(written);
  EXPECT_EQ(count, 3u);
}

TEST_F(PosixFileTest, DestructionClosesTheDescriptor) {
  const int before = HostTest::GetOpenTarnixDescriptorCount();
  auto file = OpenFile(scratch_.WriteFile("f", "x"), O_RDONLY, true);
  ASSERT_NE(file, nullptr);
  // The baseline is taken before the open, so one more here shows that the descriptor is counted
  // and makes the return to the old number meaningful.
  EXPECT_EQ(HostTest::GetOpenTarnixDescriptorCount(), before + 1);
  file.reset();
  EXPECT_EQ(HostTest::GetOpenTarnixDescriptorCount(), before);
}

}  // namespace
