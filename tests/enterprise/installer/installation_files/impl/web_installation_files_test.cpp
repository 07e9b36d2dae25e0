// Tests of the installation files against the local test server: Extract's private part
// file and its outcome in the target directory, the resumed copy and its target.
#include "enterprise/installer/installation_files/impl/web_installation_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/common/string_utils.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"
#include "enterprise/installer/installation_files/impl/null_progress_callback.h"
#include "enterprise/installer/installation_files/impl/signed_linux_web_installation_files.h"
#include "tests/core/file/unix/scratch.h"
#include "tests/support/private_var_lib.h"
#include "tests/support/test_http_server/test_http_server.h"
#include "tools/wendrel_sign/signed_tail.h"

namespace EnterpriseInstaller {
namespace {

using TestSupport::HttpServer;
using TestSupport::InPrivateVarLib;
using TestSupport::Resource;

constexpr std::uint32_t kBadData = ToCode(FileErrorCode::BadData);
constexpr std::uint32_t kReadFailed = ToCode(FileErrorCode::ReadFailed);

std::string SignedInstaller(const std::string& payload) {
  const auto key =
      WendrelSign::LoadPrivateKey(std::string(WENDREL_TEST_KEY_DIR) + "/signing_key1.pem");
  return payload + WendrelSign::MakeSignedTail(payload, *key, {});
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string FunctionOf(const Common::Error& error) {
  return error.GetHead() != nullptr ? error.GetHead()->function : "";
}

template <typename Files = SignedLinuxWebInstallationFiles>
Files MakeFiles(const HttpServer& server) {
  return Files(Common::StringFromUtf8(server.Url("/build").c_str()), "", nullptr, nullptr);
}

// A directory below the private /var/lib, standing for the caller's work directory.
std::string MakeWorkDir() {
  const std::string path = "/var/lib/work";
  std::filesystem::create_directory(path);
  return path;
}

TEST(WebInstallationFilesTest, ExtractRenamesOnlyAcceptedBytesOverTheName) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  struct Case {
    const char* label;
    std::string served;  // empty: the server has no such file
    bool accepted;
    std::uint32_t cause;
    const char* function;
  };
  const std::string installer = SignedInstaller("#!/bin/sh\nexit 0\n");
  const Case cases[] = {
      {"signed", installer, true, 0, "Extract"},
      {"unsigned", std::string(9000, 'x'), false, kBadData, "Extract"},
      {"payload changed", "#!/bin/sh\nexit 1\n" + installer.substr(17), false, kBadData, "Extract"},
      {"missing", "", false, kReadFailed, "OpenSource"},
  };
  for (const bool nameTaken : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (nameTaken ? ", name taken" : ""));
      EXPECT_TRUE(InPrivateVarLib([&] {
        HttpServer server;
        if (!c.served.empty()) server.Put("/build/linux_agent", {.body = c.served});
        const std::string work = MakeWorkDir();
        if (nameTaken) std::ofstream(work + "/linux_agent") << "earlier";
        posix_dir directory(work);
        SignedLinuxWebInstallationFiles files = MakeFiles(server);
        try {
          const Common::String path = files.Extract(u"linux_agent", &directory);
          EXPECT_TRUE(c.accepted);
          EXPECT_EQ(Common::Utf16ToUtf8String(path.c_str()), work + "/linux_agent");
          EXPECT_EQ(ReadFile(work + "/linux_agent"), c.served);
          struct stat status {};
          ASSERT_EQ(stat((work + "/linux_agent").c_str(), &status), 0);
          EXPECT_EQ(status.st_mode & 07777, 0700u);
        } catch (const Common::Error& error) {
          EXPECT_FALSE(c.accepted);
          EXPECT_EQ(error.GetCode(), kFileNotFetched);
          EXPECT_EQ(FunctionOf(error), c.function);
          EXPECT_TRUE(error.Contains(c.cause));
          const std::set<std::string> left =
              nameTaken ? std::set<std::string>{"linux_agent"} : std::set<std::string>{};
          EXPECT_EQ(Entries(work), left);
          if (nameTaken) {
            EXPECT_EQ(ReadFile(work + "/linux_agent"), "earlier");
          }
        }
      }));
    }
  }
}

TEST(WebInstallationFilesTest, ExtractReplacesALinkAtTheNameWithoutWritingThroughIt) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  EXPECT_TRUE(InPrivateVarLib([] {
    HttpServer server;
    const std::string installer = SignedInstaller("#!/bin/sh\nexit 0\n");
    server.Put("/build/linux_agent", {.body = installer});
    const std::string work = MakeWorkDir();
    std::ofstream("/var/lib/elsewhere") << "elsewhere";
    ASSERT_EQ(symlink("/var/lib/elsewhere", (work + "/linux_agent").c_str()), 0);
    posix_dir directory(work);
    SignedLinuxWebInstallationFiles files = MakeFiles(server);
    files.Extract(u"linux_agent", &directory);
    struct stat status {};
    ASSERT_EQ(lstat((work + "/linux_agent").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(ReadFile(work + "/linux_agent"), installer);
    EXPECT_EQ(ReadFile("/var/lib/elsewhere"), "elsewhere");
  }));
}

TEST(WebInstallationFilesTest, AFailedRenameLeavesNoPartAndTheNameAsItWas) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  EXPECT_TRUE(InPrivateVarLib([] {
    HttpServer server;
    server.Put("/build/linux_agent", {.body = SignedInstaller("#!/bin/sh\nexit 0\n")});
    const std::string work = MakeWorkDir();
    // A directory that holds something cannot be renamed over.
    std::filesystem::create_directories(work + "/linux_agent/inside");
    posix_dir directory(work);
    SignedLinuxWebInstallationFiles files = MakeFiles(server);
    try {
      files.Extract(u"linux_agent", &directory);
      ADD_FAILURE() << "renamed over a directory";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kTargetNotCreated);
      EXPECT_EQ(FunctionOf(error), "Extract");
    }
    EXPECT_EQ(Entries(work), std::set<std::string>{"linux_agent"});
    EXPECT_EQ(Entries(work + "/linux_agent"), std::set<std::string>{"inside"});
  }));
}

TEST(WebInstallationFilesTest, ExtractWithoutDirectoryUsesTheObjectsOwnThatGoesWithIt) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  EXPECT_TRUE(InPrivateVarLib([] {
    HttpServer server;
    const std::string installer = SignedInstaller("#!/bin/sh\nexit 3\n");
    server.Put("/build/linux_agent", {.body = installer});
    std::string path;
    {
      SignedLinuxWebInstallationFiles files = MakeFiles(server);
      path = Common::Utf16ToUtf8String(files.Extract(u"linux_agent", nullptr).c_str());
      EXPECT_EQ(ReadFile(path), installer);
      EXPECT_EQ(Entries(std::filesystem::path(path).parent_path()),
                std::set<std::string>{"linux_agent"});
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
  }));
}

TEST(WebInstallationFilesTest, ExtractIntoAMissingDirectoryMakesNothing) {
  EXPECT_TRUE(InPrivateVarLib([] {
    HttpServer server;
    server.Put("/build/linux_agent", {.body = std::string(9000, 'x')});
    posix_dir missing("/var/lib/missing");
    WebInstallationFiles files = MakeFiles<WebInstallationFiles>(server);
    try {
      files.Extract(u"linux_agent", &missing);
      ADD_FAILURE() << "extracted into a missing directory";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kTargetNotCreated);
      EXPECT_EQ(FunctionOf(error), "Extract");
    }
    EXPECT_FALSE(std::filesystem::exists("/var/lib/missing"));
  }));
}

TEST(WebInstallationFilesTest, CopyToResumesShorterAndRestartsLongerCopies) {
  const std::string content(20000, 'c');
  struct Case {
    const char* label;
    std::string present;  // what the target holds before; "-": no file
    std::string firstRange;
  } const cases[] = {
      {"no file", "-", "bytes=0-19999"},
      {"shorter", std::string(5000, 'c'), "bytes=5000-19999"},
      {"longer", std::string(25000, 'l'), "bytes=0-19999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(InPrivateVarLib([&] {
      HttpServer server;
      server.Put("/build/file", {.body = content});
      const std::string work = MakeWorkDir();
      if (c.present != "-") std::ofstream(work + "/file") << c.present;
      posix_dir directory(work);
      WebInstallationFiles files = MakeFiles<WebInstallationFiles>(server);
      NullProgressCallback callback;
      Common::Event cancel(false, false);
      std::uint64_t done = 0;
      server.ClearRequests();
      files.CopyTo(callback, u"file", directory, 20000, done, cancel);
      EXPECT_EQ(ReadFile(work + "/file"), content);
      const auto requests = server.Requests();
      ASSERT_FALSE(requests.empty());
      EXPECT_EQ(requests.back().range, c.firstRange);
    }));
  }
}

TEST(WebInstallationFilesTest, CopyToReportsItsTargetCancelAndTransferFailures) {
  struct Case {
    const char* label;
    const char16_t* name;
    bool cancelled;
    std::uint32_t code;
    const char* function;
  } const cases[] = {
      {"no such directory", u"sub/file", false, kTargetNotCreated, "OpenOrCreateTarget"},
      {"locked by another process", u"locked", false, kTargetNotOpened, "OpenOrCreateTarget"},
      {"cancelled", u"file", true, kWebCancelled, "Perform"},
      {"not on the server", u"absent", false, kFileNotFetched, "OpenSource"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(InPrivateVarLib([&] {
      HttpServer server;
      for (const char* name : {"/build/file", "/build/sub/file", "/build/locked"}) {
        server.Put(name, {.body = std::string(1000, 'f')});
      }
      const std::string work = MakeWorkDir();
      std::ofstream(work + "/locked") << "held";
      const FileTest::ForeignLock lock(work + "/locked");
      ASSERT_TRUE(lock.IsLocked());
      posix_dir directory(work);
      WebInstallationFiles files = MakeFiles<WebInstallationFiles>(server);
      NullProgressCallback callback;
      Common::Event cancel(false, false);
      if (c.cancelled) cancel.Set();
      std::uint64_t done = 0;
      try {
        files.CopyTo(callback, c.name, directory, 1000, done, cancel);
        ADD_FAILURE() << "the copy succeeded";
      } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(FunctionOf(error), c.function);
      }
    }));
  }
}

}  // namespace
}  // namespace EnterpriseInstaller
