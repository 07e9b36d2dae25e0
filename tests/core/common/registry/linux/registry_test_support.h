// Test helpers of the registry store: views over a scratch directory, key files, a file accessor
// that a test steps into, and a child process with a private "/etc".
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/common/registry/linux/file_accessor.h"
#include "core/common/registry/linux/reg_linux.h"
#include "core/common/string_utils.h"
#include "core/common/user_info.h"
#include "core/include/common/registry/registry.h"
#include "tests/core/file/unix/scratch.h"

namespace Common {

// Values in test messages, by type index and content.
inline void PrintTo(const RegValueData& data, std::ostream* out) {
  *out << "type " << data.which() << ": ";
  switch (data.which()) {
    case kRegString:
      *out << '"' << Utf16ToUtf8String(boost::get<String>(data).c_str()) << '"';
      break;
    case kRegMultiString:
      for (const String& item : boost::get<std::vector<String>>(data)) {
        *out << '"' << Utf16ToUtf8String(item.c_str()) << "\" ";
      }
      break;
    case kRegDword:
      *out << boost::get<std::uint32_t>(data);
      break;
    case kRegQword:
      *out << boost::get<std::uint64_t>(data);
      break;
    case kRegBinary:
      for (const std::uint8_t byte : boost::get<std::vector<std::uint8_t>>(data)) {
        *out << static_cast<int>(byte) << ' ';
      }
      break;
    default:
      *out << boost::get<RegTypedBinary>(data).type << ';';
      for (const std::uint8_t byte : boost::get<RegTypedBinary>(data).data) {
        *out << static_cast<int>(byte) << ' ';
      }
      break;
  }
}

}  // namespace Common

namespace RegistryTest {

inline Common::String Wide(const std::string& text) {
  return Common::String(text.begin(), text.end());
}

// A key file's bytes as the write-back makes them, from the indented lines of its body.
inline std::string KeyFile(const std::string& key, const std::string& body) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<registry name=\"" + key +
         "\">\r\n" + body + "</registry>\r\n";
}

// A view whose machine-wide directory is `<scratch>/machine` and whose user directory is
// `<scratch>/user`, with the company word "Orvanta".
class ScratchRegistry {
 public:
  ScratchRegistry() = default;

  std::string Machine() const { return scratch_ / "machine"; }
  std::string User() const { return scratch_ / "user"; }
  std::string MachineFile(const std::string& name) const { return Machine() + "/" + name; }

  std::unique_ptr<Common::RegKey> Open(std::uint32_t root) const {
    std::unique_ptr<Common::RegKey> key;
    const Common::Error error = Common::Registry::Detail::OpenRegistryView(
        key, root, u"Orvanta", Wide(Machine()), Wide(User()));
    EXPECT_TRUE(error.IsSuccess()) << std::hex << error.GetCode();
    return key;
  }

  // The key "HKEY_LOCAL_MACHINE\Software\Orvanta", whose first-level keys are the files of
  // Machine().
  std::unique_ptr<Common::RegKey> Company() const {
    std::unique_ptr<Common::RegKey> key;
    const Common::Error error =
        Open(Common::kRegistryLocalMachine)->OpenSubkey(u"Software\\Orvanta", key);
    EXPECT_TRUE(error.IsSuccess()) << std::hex << error.GetCode();
    return key;
  }

  void WriteMachineFile(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(Machine());
    std::ofstream(MachineFile(name), std::ios::binary) << content;
  }
  std::string ReadMachineFile(const std::string& name) const {
    return FileTest::ReadWholeFile(MachineFile(name));
  }

 private:
  FileTest::ScratchDir scratch_;
};

// Forwards to a real accessor and lets a test step in.
class SteppingAccessor : public Common::Registry::FileAccessor {
 public:
  using FileAccessor = Common::Registry::FileAccessor;

  explicit SteppingAccessor(std::unique_ptr<FileAccessor> inner) : inner_(std::move(inner)) {}
  Common::Error LockShared(std::unique_ptr<ri_file>& file) override {
    return inner_->LockShared(file);
  }
  Common::Error LockExclusive(std::unique_ptr<rio_file>& file) override {
    if (onLockExclusive) return onLockExclusive(*inner_, file);
    return inner_->LockExclusive(file);
  }
  Common::Error CreateTemp(std::unique_ptr<ro_file>& file) override {
    if (onCreateTemp) return onCreateTemp(*inner_, file);
    return inner_->CreateTemp(file);
  }
  Common::Error Replace() override {
    if (onReplace) onReplace();
    return inner_->Replace();
  }
  Common::Error Remove() override { return inner_->Remove(); }

  std::function<Common::Error(FileAccessor&, std::unique_ptr<rio_file>&)> onLockExclusive;
  std::function<Common::Error(FileAccessor&, std::unique_ptr<ro_file>&)> onCreateTemp;
  std::function<void()> onReplace;

 private:
  std::unique_ptr<FileAccessor> inner_;
};

// Runs `body` in a child process with a private mount namespace in which "/etc" is a fresh
// tmpfs and HOME names a scratch directory; the parent's "/etc" is never touched. Expects the
// child to pass.
inline void RunWithPrivateEtc(const std::function<void(const std::string& home)>& body) {
  FileTest::ScratchDir home;
  const pid_t pid = fork();
  if (pid == 0) {
    const bool isolated = unshare(CLONE_NEWNS) == 0 &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount("tmpfs", "/etc", "tmpfs", 0, "size=16m,mode=0755") == 0;
    if (!isolated) _exit(2);
    setenv("HOME", home.Path().c_str(), 1);
    // No account is found without "/etc/passwd"; forget any answer from before.
    Common::UserInfo ignored;
    Common::GetUserInfo(static_cast<std::uint32_t>(getuid()), ignored, true);
    body(home.Path());
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "no private mount namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace RegistryTest
