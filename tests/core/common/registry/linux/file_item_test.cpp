// Key files: loading, the write-back with its merge, its lock, the file mode, and refusals.
#include "core/common/registry/linux/file_item.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/common/registry/linux/file_accessor.h"
#include "core/file/memfile.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"
#include "host/tarnix_supp/test_control.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::String;
using Common::Registry::FileAccessor;
using Common::Registry::Detail::CommonFileAccessor;
using Common::Registry::Detail::FileItem;
using Common::Registry::Detail::Item;
using Common::Registry::Detail::ItemIterator;
using Common::Registry::Detail::KEY;
using Common::Registry::Detail::VALUE;
using RegistryTest::KeyFile;
using RegistryTest::SteppingAccessor;

// Runs FileItem on real files in a scratch directory and compares the bytes that are left. A test
// writes the key file, loads one or more items from it, changes them in memory and then destroys
// them. The destruction does the write-back, so the file is read only after the reset or the end
// of the scope. Where a test has to watch, fail or stop a single step, a SteppingAccessor wraps
// the real accessor; refusals show up as assertion reports, which a recorder collects.
class KeyFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return scratch_ / "Global.config"; }
  void Write(const std::string& content) const { scratch_.WriteFile("Global.config", content); }
  std::string Read() const { return FileTest::ReadWholeFile(Path()); }
  std::unique_ptr<CommonFileAccessor> Accessor() const {
    return std::make_unique<CommonFileAccessor>(std::make_unique<posix_dir>(scratch_.Path()),
                                                u"Global.config");
  }
  // Without an accessor the item gets the real one. Each call gives an item with a loaded state of
  // its own, which lets one process play several writers.
  std::unique_ptr<FileItem> Load(std::unique_ptr<FileAccessor> accessor = nullptr) const {
    return std::make_unique<FileItem>(u"Global", accessor ? std::move(accessor) : Accessor());
  }
  // A failed stat gives 0xFFFFFFFF, which no mode masked with 07777 can equal, so a missing file
  // fails a comparison.
  std::uint32_t Mode() const {
    struct stat status {};
    return stat(Path().c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFFFFF;
  }

  FileTest::ScratchDir scratch_;
};

// The text must bring its own quotes, because they are part of what the file holds: u"\"y\"" ends
// up as "y" with quotes between the tags. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void SetValue(Item& item, const char16_t* name, const char16_t* text) {
  std::unique_ptr<Item> value;
  ASSERT_TRUE(item.CreateSubitem(VALUE, name, value).IsSuccess());
  auto props = value->GetProps();
  props->SetAttribute(u"type", u"TString");
  props->SetText(text);
}

// Deletes the first child of `item` with that name.
void DeleteEntry(Item& item, const char16_t* name) {
  for (auto entries = item.CreateIterator(); entries->IsValid(); entries->Next()) {
    if (entries->GetName() == name) {
      // Returning at once means the iterator is not advanced from an entry that has just been
      // deleted.
      ASSERT_TRUE(entries->Delete().IsSuccess());
      return;
    }
  }
  FAIL() << "no entry";
}

const std::string kValueX = "\t<value name=\"X\" type=\"TString\">\"x\"</value>\r\n";

TEST_F(KeyFileTest, TwoLoadsAddingDifferentValuesKeepBoth) {
  Write(KeyFile("Global", kValueX));
  auto a = Load();
  // Both items load before either writes, so neither knows of the other's value; the second
  // write-back has to take Y from the file.
  auto b = Load();
  SetValue(*a, u"Y", u"\"y\"");
  SetValue(*b, u"Z", u"\"z\"");
  a.reset();
  b.reset();
  EXPECT_EQ(Read(),
            KeyFile("Global", kValueX + "\t<value name=\"Y\" type=\"TString\">\"y\"</value>\r\n"
                                        "\t<value name=\"Z\" type=\"TString\">\"z\"</value>\r\n"));
}

TEST_F(KeyFileTest, ADeletionOnEitherSideWinsInEitherOrder) {
  for (const bool deleterFirst : {true, false}) {
    SCOPED_TRACE(deleterFirst);
    Write(KeyFile("Global", kValueX));
    auto deleter = Load();
    auto other = Load();
    DeleteEntry(*deleter, u"X");
    SetValue(*other, u"W", u"\"w\"");
    // With the deleter first, `other` finds X in its load and in its memory but no longer on disk,
    // and must not bring it back. With `other` first, the file holds X and W until the deleter
    // takes X out. The second reset of an empty pointer does nothing.
    if (deleterFirst) deleter.reset();
    other.reset();
    deleter.reset();
    EXPECT_EQ(Read(), KeyFile("Global", "\t<value name=\"W\" type=\"TString\">\"w\"</value>\r\n"));
  }
}

TEST_F(KeyFileTest, AValueLeftAloneInMemoryKeepsWhatAnotherWriterStored) {
  Write(KeyFile("Global", kValueX));
  auto a = Load();
  auto b = Load();
  {
    auto entries = b->CreateIterator();
    std::unique_ptr<Item> x;
    ASSERT_TRUE(entries->OpenItem(x).IsSuccess());
    x->GetProps()->SetText(u"\"new\"");
  }
  // From here the disk has "new" while `a` still holds the "x" it loaded. As `a` only adds Y, its
  // old X must not overwrite the newer one.
  b.reset();
  SetValue(*a, u"Y", u"\"y\"");
  a.reset();
  EXPECT_EQ(Read(), KeyFile("Global",
                            "\t<value name=\"X\" type=\"TString\">\"new\"</value>\r\n"
                            "\t<value name=\"Y\" type=\"TString\">\"y\"</value>\r\n"));
}

TEST_F(KeyFileTest, ARemovedKeyFileIsMadeAgainWithTheAdditionsOnly) {
  Write(KeyFile("Global", kValueX));
  auto item = Load();
  SetValue(*item, u"Y", u"\"y\"");
  // X was loaded but is now gone from disk, which counts as a deletion by someone else, while Y
  // was never loaded and counts as an addition. So only Y is written.
  std::filesystem::remove(Path());
  item.reset();
  EXPECT_EQ(Read(), KeyFile("Global", "\t<value name=\"Y\" type=\"TString\">\"y\"</value>\r\n"));
  EXPECT_EQ(Mode(), 0600u);
}

TEST_F(KeyFileTest, AKeyFileKeepsItsModeAndANewOneIsOnlyForItsOwner) {
  Write(KeyFile("Global", ""));
  // 0640 differs from the 0600 of a new file, so the check can tell a kept mode from a fresh one.
  ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
  // The temporary item dies at the end of this statement, so the write-back is over before the
  // mode is read.
  SetValue(*Load(), u"Y", u"\"y\"");
  EXPECT_EQ(Mode(), 0640u);

  std::filesystem::remove(Path());
  // With the mask cleared, the mode comes from the creating call alone. Under a mask of 077, a
  // request for 0666 would end as 0600 too and the check would prove nothing.
  const mode_t previous = umask(0);
  // With no file at the start, even an unchanged item makes one, holding an empty key.
  Load().reset();
  umask(previous);
  EXPECT_EQ(Read(), KeyFile("Global", ""));
  EXPECT_EQ(Mode(), 0600u);
}

TEST_F(KeyFileTest, AnUnchangedOrDeletedKeyIsNotWritten) {
  // This is one line without tabs or line ends, unlike the values a write-back produces, so a
  // rewrite would show in the bytes.
  const std::string content = "<registry name=\"Global\"><value name=\"X\"/></registry>";
  Write(content);
  Load().reset();
  auto deleted = Load();
  SetValue(*deleted, u"Y", u"\"y\"");
  // The mark outweighs the pending addition of Y: a changed item that is marked deleted writes
  // nothing.
  deleted->MarkDeleted();
  deleted.reset();
  EXPECT_EQ(Read(), content);
}

TEST_F(KeyFileTest, AFileThatDoesNotParseStaysAsItWas) {
  Write("not xml at all");
  // The recorder starts before the load, so the single report expected below covers both the load
  // and the write-back.
  Common::Testing::AssertionRecorder recorder;
  auto item = Load();
  // A file that does not parse gives an item without entries, which can still be changed in
  // memory.
  EXPECT_FALSE(item->CreateIterator()->IsValid());
  SetValue(*item, u"Y", u"\"y\"");
  item.reset();
  EXPECT_EQ(Read(), "not xml at all");
  const std::vector<std::string> reports = recorder.Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("OnDiskData.get()"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(KeyFileTest, ARootOfAnotherElementNameLoadsAndAnotherKeyNameIsReported) {
  Write("<settings name=\"Global\"><value name=\"X\"/><group name=\"G\"/></settings>");
  {
    auto item = Load();
    std::vector<std::pair<String, bool>> entries;
    for (auto it = item->CreateIterator(); it->IsValid(); it->Next()) {
      entries.emplace_back(it->GetName(), it->GetSort() == KEY);
    }
    // The entries come in the order of the document, and the `group` element is sorted as a key.
    EXPECT_EQ(entries, (std::vector<std::pair<String, bool>>{{u"X", false}, {u"G", true}}));
  }
  Common::Testing::AssertionRecorder recorder;
  FileItem misnamed(u"Other", Accessor());
  // `misnamed` is still alive when the reports are taken, so the one report comes from its
  // construction and not from a write-back.
  EXPECT_EQ(recorder.Take().size(), 1u);
}

// Whether an opening of its own finds the first byte of `path` locked: the locks belong to
// each opening of the file, so even one in this process tells.
bool LockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  // F_OFD_GETLK demands an l_pid of 0, which the zeroed record provides, along with a start at
  // byte 0.
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  record.l_len = 1;
  // The query takes no lock. The kernel sets l_type to F_UNLCK when nothing conflicts and
  // otherwise describes the lock in the way, so F_WRLCK remains only for an exclusive one. A
  // shared lock or a file that does not open gives false.
  const bool held = fd >= 0 && fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type == F_WRLCK;
  // Closing this opening leaves a lock that belongs to another one in place; a classic record lock
  // of this process would be dropped here.
  if (fd >= 0) close(fd);
  return held;
}

TEST_F(KeyFileTest, TheTemporaryFileAndTheRenameHappenUnderTheLockOnTheFirstByte) {
  Write(KeyFile("Global", ""));
  auto accessor = std::make_unique<SteppingAccessor>(Accessor());
  std::vector<std::string> seen;
  accessor->onCreateTemp = [&](FileAccessor& inner, std::unique_ptr<ro_file>& file) {
    seen.push_back(LockedElsewhere(Path()) ? "locked at temp" : "unlocked at temp");
    // The hook stands in for the real step, so it has to call the inner accessor for the
    // write-back to go on.
    return inner.CreateTemp(file);
  };
  accessor->onReplace = [&] {
    const bool temp = std::filesystem::exists(Path() + ".tmp");
    // Seeing the temporary file and the lock at once places this hook after the file was made and
    // before the lock is given up.
    seen.push_back(LockedElsewhere(Path()) && temp ? "locked at rename" : "unlocked at rename");
  };
  auto item = Load(std::move(accessor));
  EXPECT_FALSE(LockedElsewhere(Path()));
  SetValue(*item, u"Y", u"\"y\"");
  item.reset();
  EXPECT_EQ(seen, (std::vector<std::string>{"locked at temp", "locked at rename"}));
  EXPECT_FALSE(LockedElsewhere(Path()));
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(KeyFileTest, WithoutAWholeTemporaryFileTheKeyFileIsNotTouched) {
  struct Case {
    const char* report;
    std::function<Common::Error(FileAccessor&, std::unique_ptr<ro_file>&)> createTemp;
  } const cases[] = {
      {"tmpFile.get()",
       [](FileAccessor&, std::unique_ptr<ro_file>&) {
         return MakeFileError(FileErrorCode::AccessDenied, 0, "test", "CreateTemp", 1);
       }},
      {"!\"tmpFile->Bad()\"",
       [](FileAccessor&, std::unique_ptr<ro_file>& file) {
         // A disk that takes ten bytes.
         file = CreateMemoryFile(10);
         // Creation succeeds, so the failure comes only while the document is written: the line of
         // value X alone is longer than ten bytes.
         return Common::Error();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Write(KeyFile("Global", kValueX));
    auto accessor = std::make_unique<SteppingAccessor>(Accessor());
    bool replaced = false;
    accessor->onCreateTemp = c.createTemp;
    accessor->onReplace = [&] { replaced = true; };
    auto item = Load(std::move(accessor));
    SetValue(*item, u"Y", u"\"y\"");
    // Recording starts after the load and the change, so the one report belongs to the write-back.
    Common::Testing::AssertionRecorder recorder;
    item.reset();
    const std::vector<std::string> reports = recorder.Take();
    ASSERT_EQ(reports.size(), 1u);
    // The comma ends the expression within the report, so a longer expression that merely begins
    // with the same text does not match.
    EXPECT_NE(reports[0].find(std::string("Assertion failed: ") + c.report + ","),
              std::string::npos);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Read(), KeyFile("Global", kValueX));
  }
}

TEST_F(KeyFileTest, AKeyFileThatCannotBeOpenedOrLockedStaysAsItWas) {
  {
    Write(KeyFile("Global", kValueX));
    auto accessor = std::make_unique<SteppingAccessor>(Accessor());
    accessor->onLockExclusive = [](FileAccessor&, std::unique_ptr<rio_file>&) {
      return MakeFileError(FileErrorCode::LockFailed, 0, "test", "LockExclusive", 1);
    };
    auto item = Load(std::move(accessor));
    SetValue(*item, u"Y", u"\"y\"");
    Common::Testing::AssertionRecorder recorder;
    item.reset();
    ASSERT_EQ(recorder.Take().size(), 1u);
    EXPECT_EQ(Read(), KeyFile("Global", kValueX));
  }
  {
    auto item = Load();
    SetValue(*item, u"Y", u"\"y\"");
    // A directory in the key file's place can be neither opened for writing nor made.
    std::filesystem::remove(Path());
    std::filesystem::create_directory(Path());
    Common::Testing::AssertionRecorder recorder;
    item.reset();
    ASSERT_EQ(recorder.Take().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
  }
}

TEST_F(KeyFileTest, NoLinkOrSpecialFileAtTheNamesIsFollowedReadOrWritten) {
  const FileTest::ScratchDir elsewhere;
  const std::string outside = elsewhere / "outside";
  const std::string valueY = "\t<value name=\"Y\" type=\"TString\">\"y\"</value>\r\n";
  struct Case {
    const char* name;
    std::function<void()> plant;
    // The key file afterwards, or empty when the write-back is refused.
    std::string written;
  } const cases[] = {
      {"a link at the temporary file's name",
       [&] {
         Write(KeyFile("Global", kValueX));
         std::filesystem::create_symlink(outside, Path() + ".tmp");
       },
       KeyFile("Global", kValueX + valueY)},
      {"a link at the key file's name", [&] { std::filesystem::create_symlink(outside, Path()); },
       ""},
      {"a dangling link at the key file's name",
       [&] { std::filesystem::create_symlink(elsewhere / "missing", Path()); }, ""},
      {"a FIFO at the key file's name", [&] { ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The link's target is a valid key file with X in it. If a load followed the link, the
    // iterator below would be valid and the test would fail.
    std::ofstream(outside, std::ios::binary) << KeyFile("Global", kValueX);
    c.plant();
    Common::Testing::AssertionRecorder recorder;
    {
      auto item = Load();
      EXPECT_EQ(item->CreateIterator()->IsValid(), !c.written.empty());
      SetValue(*item, u"Y", u"\"y\"");
    }
    EXPECT_EQ(recorder.Take().size(), c.written.empty() ? 1u : 0u);
    EXPECT_EQ(FileTest::ReadWholeFile(outside), KeyFile("Global", kValueX));
    // An opening that creates files and follows the dangling link would have made this one.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "missing"));
    if (c.written.empty()) {
      // symlink_status looks at the name itself, where a plain status would follow a link and
      // describe its target.
      EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Path())));
    } else {
      EXPECT_EQ(Read(), c.written);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path() + ".tmp")));
    // This removes a link and not its target, and frees the name for the next case to plant on.
    std::filesystem::remove(Path());
  }
}

TEST_F(KeyFileTest, AWriterKilledDuringItsWriteBackLeavesTheFileWholeForTheNext) {
  for (const bool beforeRename : {false, true}) {
    SCOPED_TRACE(beforeRename ? "killed before the rename" : "killed before the temporary file");
    Write(KeyFile("Global", kValueX));
    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      auto accessor = std::make_unique<SteppingAccessor>(Accessor());
      // The byte tells the parent that the chosen step is reached. The child then sleeps until it
      // is killed, so none of its destructors clean up.
      const auto stop = [&] {
        if (write(reached[1], "!", 1) != 1) _exit(2);
        // pause returns after a handled signal, hence the loop.
        for (;;) pause();
      };
      if (beforeRename) {
        accessor->onReplace = stop;
      } else {
        accessor->onCreateTemp = [&](FileAccessor&, std::unique_ptr<ro_file>&) {
          stop();
          // This is never reached, as `stop` does not return; it only satisfies the signature.
          return Common::Error();
        };
      }
      auto item = Load(std::move(accessor));
      SetValue(*item, u"Y", u"\"y\"");
      item.reset();
      // _exit keeps the child from running on into the parent's part of the test and the fixture's
      // destructors.
      _exit(1);
    }
    char byte = 0;
    // The read blocks until the child has stopped, so the kill lands at a known point of the
    // write-back.
    ASSERT_EQ(read(reached[0], &byte, 1), 1);
    close(reached[0]);
    close(reached[1]);
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    int status = 0;
    // Once the writer is reaped, the kernel has closed its descriptors and dropped its lock, so
    // the next writer is not held up.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(Read(), KeyFile("Global", kValueX));

    Common::Testing::AssertionRecorder recorder;
    {
      auto item = Load();
      // The result must hold X and Z but no Y, which never got past the dead writer. After a kill
      // before the rename, this writer also meets the leftover temporary file and has to get by
      // it.
      SetValue(*item, u"Z", u"\"z\"");
    }
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_EQ(Read(), KeyFile("Global",
                              kValueX + "\t<value name=\"Z\" type=\"TString\">\"z\"</value>\r\n"));
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
  }
}

TEST_F(KeyFileTest, TheKeyFileIsNotHeldOpenWhileTheKeyIsInUse) {
  Write(KeyFile("Global", kValueX));
  // The count is compared with this one after the load and again after the write-back, so neither
  // may leave a descriptor open.
  const int before = HostTest::GetOpenTarnixDescriptorCount();
  auto item = Load();
  EXPECT_EQ(HostTest::GetOpenTarnixDescriptorCount(), before);
  EXPECT_FALSE(LockedElsewhere(Path()));
  SetValue(*item, u"Y", u"\"y\"");
  item.reset();
  EXPECT_EQ(HostTest::GetOpenTarnixDescriptorCount(), before);
}

}  // namespace
