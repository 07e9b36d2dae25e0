// Writers of one key file meet in the file: each change survives the merge, whether the
// writers are processes or views of one process, and whatever a writer ahead did to the file;
// a deletion of the key meets them there too. Every case runs in a child whose "/etc" is a
// private tmpfs.
#include "core/common/registry/linux/file_accessor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/common/registry/linux/file_item.h"
#include "core/file/unix/posix_dir.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegKey;
using Common::RegValue;
using Common::RegValueData;
using Common::String;
using RegistryTest::KeyFile;
using RegistryTest::RunWithPrivateEtc;
using RegistryTest::SteppingAccessor;

constexpr char kDirectory[] = "/etc/Orvanta";
constexpr char kKeyFile[] = "/etc/Orvanta/Global.config";

// The key "Global" of the machine's part of a new view.
std::unique_ptr<RegKey> OpenGlobal() {
  std::unique_ptr<RegKey> machine;
  EXPECT_TRUE(Common::Registry::Detail::CreateRegistryFor(machine, Common::kRegistryLocalMachine,
                                                          u"Orvanta")
                  .IsSuccess());
  std::unique_ptr<RegKey> global;
  if (machine != nullptr) {
    EXPECT_TRUE(machine->CreateSubkey(u"Software\\Orvanta\\Global", global).IsSuccess());
  }
  return global;
}

void Set(RegKey& key, const char16_t* name, const char16_t* text) {
  std::unique_ptr<RegValue> value;
  ASSERT_TRUE(key.CreateValue(name, value).IsSuccess());
  ASSERT_TRUE(value->SetValue(RegValueData(String(text))).IsSuccess());
}

// A one-way signal between processes: a pipe whose reader waits for a byte or the end.
class Signal {
 public:
  Signal() {
    if (pipe(fds_) != 0) std::abort();
  }
  ~Signal() {
    close(fds_[0]);
    close(fds_[1]);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void Raise(int count = 1) {
    for (int i = 0; i < count; ++i) {
      if (write(fds_[1], "!", 1) != 1) std::abort();
    }
  }
  // False when no byte came within the generous limit that only a failure reaches.
  bool Wait() {
    pollfd ready{fds_[0], POLLIN, 0};
    char byte;
    return poll(&ready, 1, 60'000) == 1 && read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2];
};

// How many lock requests wait on the file at `path`, as the kernel lists them.
int WaitersOn(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  int waiters = 0;
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiters;
  }
  return waiters;
}

// Waits until `count` lock requests wait on the file: the writers then are where the case
// wants them, blocked behind the lock of the third process.
bool AwaitWaiters(const std::string& path, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (WaitersOn(path) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

using Change = std::function<void(RegKey&)>;

struct WritersCase {
  const char* name;
  // The body of the key file at the start.
  std::string initial;
  Change a;
  Change b;
  // Whether someone removes the key file while the writers wait for its lock.
  bool removedMeanwhile;
  // The body of the key file after both write-backs.
  std::string expected;
};

const std::string kValueX = "\t<value name=\"X\" type=\"TString\">\"x\"</value>\r\n";

std::string Value(const std::string& name, const std::string& text) {
  return "\t<value name=\"" + name + "\" type=\"TString\">\"" + text + "\"</value>\r\n";
}

const WritersCase kWritersCases[] = {
    {"both additions survive", kValueX, [](RegKey& key) { Set(key, u"A", u"a"); },
     [](RegKey& key) { Set(key, u"B", u"b"); }, false, Value("A", "a") + Value("B", "b") + kValueX},
    {"a deletion wins over a writer that left the value", kValueX,
     [](RegKey& key) { ASSERT_TRUE(key.DeleteValue(u"X").IsSuccess()); },
     [](RegKey& key) { Set(key, u"B", u"b"); }, false, Value("B", "b")},
    {"a change wins over a writer that only loaded the value", kValueX,
     [](RegKey& key) { Set(key, u"A", u"a"); }, [](RegKey& key) { Set(key, u"X", u"new"); }, false,
     Value("A", "a") + Value("X", "new")},
    {"a removed file is made again with the additions", kValueX,
     [](RegKey& key) { Set(key, u"A", u"a"); }, [](RegKey& key) { Set(key, u"B", u"b"); }, true,
     Value("A", "a") + Value("B", "b")},
};

// Loads the views, lets the third process take the lock, lets both write-backs start and
// queue behind it, then (after the removal, when the case asks) releases it.
void RunWritersCase(const WritersCase& c, bool asProcesses) {
  std::filesystem::create_directories(kDirectory);
  std::ofstream(kKeyFile, std::ios::binary) << KeyFile("Global", c.initial);

  const auto runInOrder = [&](const std::function<void()>& startWriteBacks,
                              const std::function<bool()>& finish) {
    auto holder = std::make_unique<FileTest::ForeignLock>(kKeyFile);
    ASSERT_TRUE(holder->IsLocked());
    startWriteBacks();
    ASSERT_TRUE(AwaitWaiters(kKeyFile, 2));
    if (c.removedMeanwhile) {
      ASSERT_TRUE(std::filesystem::remove(kKeyFile));
    }
    holder.reset();
    EXPECT_TRUE(finish());
  };

  if (asProcesses) {
    Signal ready;
    Signal go;
    std::vector<pid_t> writers;
    for (const Change* change : {&c.a, &c.b}) {
      const pid_t pid = fork();
      if (pid == 0) {
        Common::Testing::AssertionRecorder recorder;
        {
          std::unique_ptr<RegKey> global = OpenGlobal();
          if (global == nullptr) _exit(3);
          (*change)(*global);
          ready.Raise();
          if (!go.Wait()) _exit(4);
        }
        _exit(::testing::Test::HasFailure() || !recorder.Take().empty() ? 1 : 0);
      }
      writers.push_back(pid);
    }
    ASSERT_TRUE(ready.Wait() && ready.Wait());
    runInOrder([&] { go.Raise(2); },
               [&] {
                 bool passed = true;
                 for (const pid_t pid : writers) {
                   int status = 0;
                   passed = waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                            WEXITSTATUS(status) == 0 && passed;
                 }
                 return passed;
               });
  } else {
    Common::Testing::AssertionRecorder recorder;
    std::unique_ptr<RegKey> views[] = {OpenGlobal(), OpenGlobal()};
    ASSERT_TRUE(views[0] && views[1]);
    c.a(*views[0]);
    c.b(*views[1]);
    std::vector<std::thread> releasers;
    runInOrder(
        [&] {
          for (auto& view : views) releasers.emplace_back([&view] { view.reset(); });
        },
        [&] {
          for (std::thread& releaser : releasers) releaser.join();
          return recorder.Take().empty();
        });
  }
  EXPECT_EQ(FileTest::ReadWholeFile(kKeyFile), KeyFile("Global", c.expected));
  EXPECT_FALSE(std::filesystem::exists(std::string(kKeyFile) + ".tmp"));
}

TEST(KeyFileWriters, EachChangeSurvivesWhenTwoProcessesWriteBackAtOnce) {
  for (const WritersCase& c : kWritersCases) {
    SCOPED_TRACE(c.name);
    RunWithPrivateEtc([&](const std::string&) { RunWritersCase(c, true); });
  }
}

TEST(KeyFileWriters, EachChangeSurvivesWhenTwoViewsOfOneProcessWriteBackAtOnce) {
  for (const WritersCase& c : kWritersCases) {
    SCOPED_TRACE(c.name);
    RunWithPrivateEtc([&](const std::string&) { RunWritersCase(c, false); });
  }
}

TEST(KeyFileWriters, EightProcessesAddingAValueEachLoseNothingOverFiftyRounds) {
  RunWithPrivateEtc([](const std::string&) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 50;
    std::filesystem::create_directories(kDirectory);
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Every other round starts without a file, so that the writers also race to make it.
      if (round % 2 == 0) std::filesystem::remove(kKeyFile);
      const String text = RegistryTest::Wide("round " + std::to_string(round));
      int start[2];
      ASSERT_EQ(pipe(start), 0);
      std::vector<pid_t> writers;
      for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = fork();
        if (pid == 0) {
          close(start[1]);
          char ignored;
          if (read(start[0], &ignored, 1) != 0) _exit(4);
          Common::Testing::AssertionRecorder recorder;
          {
            std::unique_ptr<RegKey> global = OpenGlobal();
            if (global == nullptr) _exit(3);
            Set(*global, RegistryTest::Wide("p" + std::to_string(writer)).c_str(), text.c_str());
          }
          _exit(::testing::Test::HasFailure() || !recorder.Take().empty() ? 1 : 0);
        }
        writers.push_back(pid);
      }
      close(start[0]);
      // The end of the pipe starts them all at once.
      close(start[1]);
      for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
      }
      const std::unique_ptr<RegKey> global = OpenGlobal();
      ASSERT_NE(global, nullptr);
      for (int writer = 0; writer < kWriters; ++writer) {
        std::unique_ptr<RegValue> value;
        RegValueData data;
        const String name = RegistryTest::Wide("p" + std::to_string(writer));
        if (!global->OpenValue(name.c_str(), value).IsSuccess() ||
            !value->GetValue(data).IsSuccess() || !(data == RegValueData(text))) {
          ++lost;
        }
      }
    }
    EXPECT_EQ(lost, 0);
  });
}

TEST(KeyFileDeletion, ADeletionWhileAWriteBackHoldsTheLockRemovesWhatTheWriterRenamedInPlace) {
  RunWithPrivateEtc([](const std::string&) {
    std::filesystem::create_directories(kDirectory);
    std::ofstream(kKeyFile, std::ios::binary) << KeyFile("Global", kValueX);
    std::unique_ptr<RegKey> machine;
    ASSERT_TRUE(Common::Registry::Detail::CreateRegistryFor(machine, Common::kRegistryLocalMachine,
                                                            u"Orvanta")
                    .IsSuccess());
    std::unique_ptr<RegKey> company;
    ASSERT_TRUE(machine->OpenSubkey(u"Software\\Orvanta", company).IsSuccess());

    // The writer stops with the key file locked and its merged file made, just before the
    // rename; the deletion then either waits for that lock or, taking none, is done at once.
    auto accessor = std::make_unique<SteppingAccessor>(
        std::make_unique<Common::Registry::Detail::CommonFileAccessor>(
            std::make_unique<posix_dir>(kDirectory), u"Global.config"));
    std::thread deleter;
    std::atomic<bool> deleted = false;
    Common::Error deletion;
    accessor->onReplace = [&] {
      deleter = std::thread([&] {
        deletion = company->DeleteSubkey(u"Global");
        deleted = true;
      });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!deleted && WaitersOn(kKeyFile) < 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
      }
    };
    {
      Common::Registry::Detail::FileItem writer(u"Global", std::move(accessor));
      std::unique_ptr<Common::Registry::Detail::Item> value;
      ASSERT_TRUE(writer.CreateSubitem(Common::Registry::Detail::VALUE, u"Y", value).IsSuccess());
      value->GetProps()->SetText(u"\"y\"");
    }
    ASSERT_TRUE(deleter.joinable());
    deleter.join();
    EXPECT_TRUE(deletion.IsSuccess());
    EXPECT_FALSE(std::filesystem::exists(kKeyFile)) << FileTest::ReadWholeFile(kKeyFile);
  });
}

}  // namespace
