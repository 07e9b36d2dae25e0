// Tests of the chunked copy, the directory-tree walkers and the typed control-request senders.
#include "core/file/file_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "core/include/file/file_error.h"
#include "core/include/file/file_requests.h"

namespace {

// Runs the copy, tree and control-request helpers against files and directories held in memory.
// ScriptedSource and LimitedSink give SimpleCopyFile short reads, failed reads and short writes.
// MemoryDir objects share one Tree by reference, so a change made through one is seen by the
// others, and the Tree's log shows which calls a walk made and in what order. Many tests end by
// checking that the helper returned the error and left none stored in the object it worked on.
constexpr std::uint32_t Code(FileErrorCode code) { return ToCode(code); }

// A source that hands out at most `maxPerRead` bytes per read and can fail at one read.
class ScriptedSource : public i_file {
 public:
  // `failingRead` counts from 0, so 1 makes the second read fail. The default -1 matches no read.
  ScriptedSource(std::string data, std::size_t maxPerRead, int failingRead = -1)
      : data_(std::move(data)), maxPerRead_(maxPerRead), failingRead_(failingRead) {}

  using i_file::Read;
  // Logs each read that gets past the sticky check, the failing one and the empty one at the end
  // as 0. The length of the log therefore doubles as the index of the current read.
  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (HasFailed()) return false;
    if (static_cast<int>(reads.size()) == failingRead_) {
      reads.push_back(0);
      return Fail(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION));
    }
    // The smallest of request, limit and remaining data wins. Ten bytes with a limit of 3 and
    // requests of 4 give 3, 3, 3, 1 and then 0.
    count = std::min({size, static_cast<std::uint64_t>(maxPerRead_), data_.size() - position_});
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    reads.push_back(count);
    return true;
  }

  std::vector<std::uint64_t> reads;

 private:
  std::string data_;
  std::size_t position_ = 0;
  std::size_t maxPerRead_;
  int failingRead_;
};

// A destination that takes at most `room` bytes in all, then writes short.
class LimitedSink : public o_file {
 public:
  explicit LimitedSink(std::size_t room) : room_(room) {}

  using o_file::Write;
  bool Write(const void* data, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (HasFailed()) return false;
    // Room is counted over all writes: with 6 in all, a first chunk of 4 fits and the next is cut
    // to 2. The short write still answers true, so the caller has to compare the counts.
    count = std::min<std::uint64_t>(size, room_ - content.size());
    content.append(static_cast<const char*>(data), count);
    return true;
  }

  std::string content;

 private:
  std::size_t room_;
};

TEST(SimpleCopyFileTest, ReadsChunksUntilAReadBringsNothing) {
  struct Case {
    std::size_t size;
    std::size_t maxPerRead;
    std::vector<std::uint64_t> reads;
  };
  // The chunk size is 4 in each case. The final 0 is the read that ends the copy, needed even when
  // the data is an exact multiple: 8 bytes take 4, 4 and 0.
  const Case cases[] = {
      {10, 100, {4, 4, 2, 0}},
      {8, 100, {4, 4, 0}},
      {0, 100, {0}},
      // A short read is no end of the data.
      {10, 3, {3, 3, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string data = std::string("0123456789").substr(0, c.size);
    ScriptedSource source(data, c.maxPerRead);
    LimitedSink sink(100);
    // The 99 is a marker that shows the copy sets the count itself, also when there is nothing to
    // copy.
    std::uint64_t copied = 99;
    EXPECT_TRUE(SimpleCopyFile(&source, &sink, copied, 4).IsSuccess());
    EXPECT_EQ(source.reads, c.reads);
    EXPECT_EQ(copied, c.size);
    EXPECT_EQ(sink.content, data);
  }
}

TEST(SimpleCopyFileTest, ShortWriteAnswersNoSpaceAndCountsEarlierChunksOnly) {
  ScriptedSource source("0123456789", 100);
  LimitedSink sink(6);
  std::uint64_t copied = 0;
  EXPECT_EQ(SimpleCopyFile(&source, &sink, copied, 4).GetCode(), Code(FileErrorCode::NoSpace));
  // The sink took two bytes of the second chunk, but a chunk written short is not counted, so the
  // answer stays at 4 while the sink holds 6.
  EXPECT_EQ(copied, 4u);
  // The sink stored nothing for its short write; the NoSpace answer is made by the copy.
  EXPECT_TRUE(sink.GetLastError().IsSuccess());
}

TEST(SimpleCopyFileTest, FailedReadIsTakenFromTheSource) {
  // Read 0 brings four bytes and read 1 fails, which is why four bytes count as copied.
  ScriptedSource source("0123456789", 100, 1);
  LimitedSink sink(100);
  std::uint64_t copied = 0;
  EXPECT_EQ(SimpleCopyFile(&source, &sink, copied, 4).GetCode(), Code(FileErrorCode::ReadFailed));
  EXPECT_EQ(copied, 4u);
  EXPECT_TRUE(source.GetLastError().IsSuccess());
}

TEST(SimpleCopyFileTest, MissingEndsAreRejected) {
  ScriptedSource source("x", 100);
  LimitedSink sink(100);
  EXPECT_EQ(SimpleCopyFile(nullptr, &sink).GetCode(), Code(FileErrorCode::ReadFailed));
  EXPECT_EQ(SimpleCopyFile(&source, nullptr).GetCode(), Code(FileErrorCode::WriteFailed));
  // A chunk size of 0 copies in chunks of the default size.
  EXPECT_TRUE(SimpleCopyFile(&source, &sink, 0).IsSuccess());
  // The two rejected calls took nothing from the source, so its single byte is still there for
  // this copy.
  EXPECT_EQ(sink.content, "x");
  EXPECT_EQ(source.reads.front(), 1u);
}

// A directory tree in memory. Every path (narrow, "/a/b") maps to its kind; the root "/"
// always exists. Changes are logged as "mkdir /a", "unlink /a/f", "rmdir /a".
struct Tree {
  // The map sorts by path, so listings and Paths() come out in a fixed order that the expected
  // logs rely on. Kind 128 marks a directory.
  std::map<std::string, std::uint32_t> entries;
  std::set<std::string> denied;  // entries whose removal or creation is refused
  std::vector<std::string> log;
  // Directories whose listing stops with this error after their first entry.
  std::map<std::string, Common::Error> stoppedListings;

  bool Has(const std::string& path) const { return path == "/" || entries.count(path) != 0; }
  // The root has no map entry, so it is answered before at() could throw for it.
  bool IsDir(const std::string& path) const {
    return path == "/" || (Has(path) && entries.at(path) == 128);
  }
  // Gives direct children only. For "/a" the prefix is "/a/": "/a/b" yields "b", "/a/b/c" is
  // dropped for its further slash, and "/ab" does not match because of the slash in the prefix.
  std::vector<std::pair<std::string, std::uint32_t>> Children(const std::string& path) const {
    const std::string prefix = path == "/" ? "/" : path + "/";
    std::vector<std::pair<std::string, std::uint32_t>> children;
    for (const auto& [entry, kind] : entries) {
      if (entry.compare(0, prefix.size(), prefix) == 0 &&
          entry.find('/', prefix.size()) == std::string::npos) {
        children.emplace_back(entry.substr(prefix.size()), kind);
      }
    }
    return children;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(entry.first);
    return paths;
  }
};

// "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, so repeated calls end there.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Stands on the first entry from the start, so Next is needed only to go on. It owns a copy of the
// listing, and entries can be removed from the tree during a walk without disturbing it.
class MemoryIterator : public i_dir::iterator {
 public:
  // The listing ends with `end`, EndOfData when that is empty.
  explicit MemoryIterator(std::vector<std::pair<std::string, std::uint32_t>> entries,
                          Common::Error end = {})
      : entries_(std::move(entries)),
        end_(end.IsSuccess() ? MakeFileError(FileErrorCode::EndOfData, ERROR_LOCATION) : end) {
    // An empty listing has no entry to stand on, so it begins in the failed state with the ending
    // error stored.
    if (entries_.empty()) Fail(end_);
  }

  bool Next() override {
    // Once the end is reached, the index no longer moves and the ending error stays as it is.
    if (HasFailed()) return false;
    if (++index_ < entries_.size()) return true;
    return Fail(end_);
  }
  std::unique_ptr<file_identifier> GetIdentifier() override { return nullptr; }
  const char16_t* GetName() override {
    // The returned pointer leads into name_, so it holds until the next GetName call or the end of
    // the iterator.
    name_ = Common::StringFromUtf8(entries_[index_].first.c_str());
    return name_.c_str();
  }
  std::uint64_t GetSize() override { return 0; }
  EntryKind GetKind() override { return static_cast<EntryKind>(entries_[index_].second); }

 private:
  std::vector<std::pair<std::string, std::uint32_t>> entries_;
  Common::Error end_;
  std::size_t index_ = 0;
  Common::String name_;
};

// A file that answers "GUFL" with fixed flags and nothing else.
class FlagsFile : public rio_file {
 public:
  using i_file::Read;
  using o_file::Write;
  // The comma expression zeroes the count and answers false, with no error stored.
  bool Read(void*, std::uint64_t, std::uint64_t& count) override { return (count = 0, false); }
  bool Write(const void*, std::uint64_t, std::uint64_t& count) override {
    return (count = 0, false);
  }
  std::uint64_t Seek(std::uint64_t) override { return 0; }
  std::uint64_t SeekCurrent(std::int64_t) override { return 0; }
  std::uint64_t SeekEnd(std::int64_t) override { return 0; }
  bool Truncate(std::uint64_t) override { return false; }
  bool IOCTL(IoctlRequest& request) override {
    // The request code tells which record the reference really is, so the cast below is valid only
    // after this check. Other codes go to the default, which stores "not supported".
    if (request.code != InodeFlagsRequest::kGetCode) return file_object::IOCTL(request);
    static_cast<InodeFlagsRequest&>(request).flags = 0x80010;
    return true;
  }
};

// Holds a path and no entries of its own. An object can exist for a path that is not in the tree;
// the absence shows only when it is listed or asked for its own entry, or when something is
// created or removed through it.
class MemoryDir : public rio_dir {
 public:
  MemoryDir(Tree& tree, std::string path) : tree_(tree), path_(std::move(path)) {}

  using rio_dir::OpenDir;
  using rio_dir::OpenWrite;

  std::unique_ptr<ri_file> OpenRead(const char16_t* name, std::uint32_t flags) override {
    openFlags = flags;
    if (!tree_.Has(Resolve(name))) {
      Fail(MakeFileError(FileErrorCode::NotFound, ERROR_LOCATION));
      return nullptr;
    }
    return std::make_unique<FlagsFile>();
  }
  std::unique_ptr<ri_file> OpenRead(iterator*, std::uint32_t) override { return Unsupported(); }
  std::unique_ptr<ri_file> OpenRead(const file_identifier*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<i_dir> OpenDir(const char16_t* name) override {
    return std::make_unique<MemoryDir>(tree_, Resolve(name));
  }
  std::unique_ptr<i_dir> OpenDir(iterator* entry) override { return OpenDir(entry->GetName()); }
  std::unique_ptr<i_dir> OpenDir(const file_identifier*) override { return Unsupported(); }
  std::unique_ptr<i_dir> OpenPath(const char16_t*&) override { return Unsupported(); }
  std::unique_ptr<iterator> GetIterator() override {
    // A file or a missing path cannot be listed and answers null with NotSupported stored, the
    // code that the test with a missing root expects.
    if (!tree_.IsDir(path_)) return Unsupported();
    const auto stopped = tree_.stoppedListings.find(path_);
    if (stopped == tree_.stoppedListings.end()) {
      return std::make_unique<MemoryIterator>(tree_.Children(path_));
    }
    auto children = tree_.Children(path_);
    // Leaves the first entry only. The directory needs at least one child here, since resize would
    // otherwise add an entry with an empty name.
    children.resize(1);
    return std::make_unique<MemoryIterator>(std::move(children), stopped->second);
  }
  std::unique_ptr<iterator> GetIterator(const char16_t*) override { return Unsupported(); }
  std::unique_ptr<iterator> GetIterator(const file_identifier*) override { return Unsupported(); }
  std::unique_ptr<iterator> GetSelfIterator(std::uint32_t) override {
    if (!tree_.Has(path_)) {
      Fail(MakeFileError(FileErrorCode::NotFound, ERROR_LOCATION));
      return nullptr;
    }
    const std::uint32_t kind = path_ == "/" ? 128 : tree_.entries.at(path_);
    // The listing of itself has exactly one entry, named by the full path. The root is not in the
    // map, so its kind is supplied above.
    return std::make_unique<MemoryIterator>(
        std::vector<std::pair<std::string, std::uint32_t>>{{path_, kind}});
  }
  const char16_t* GetDirPath() override {
    // Directory paths end in one slash: "/a" becomes "/a/", while the root stays "/" instead of
    // "//".
    dirPath_ = Common::StringFromUtf8(path_ == "/" ? "/" : (path_ + "/").c_str());
    return dirPath_.c_str();
  }
  // Tells where `other` lies as seen from this directory. The slash in the prefix makes "/a/b" lie
  // inside "/a" but leaves "/ab" unrelated, and an object of another class counts as unrelated.
  DirRelation GetRelation(i_dir* other) override {
    const auto* dir = dynamic_cast<MemoryDir*>(other);
    if (dir == nullptr) return kUnrelatedDir;
    if (dir->path_ == path_) return kSameDir;
    const std::string prefix = path_ == "/" ? "/" : path_ + "/";
    return dir->path_.compare(0, prefix.size(), prefix) == 0 ? kInsideDir : kUnrelatedDir;
  }
  int CompareNames(const file_identifier*, const file_identifier*) override { return 0; }
  bool IOCTL(IoctlRequest& request) override {
    if (request.code != GmfnValueRequest::kGetCode && request.code != GmfnValueRequest::kSetCode) {
      return rio_dir::IOCTL(request);
    }
    auto& valueRequest = static_cast<GmfnValueRequest&>(request);
    // Keeps the caller's pointer and not a copy, so it can be read only as long as the caller's
    // string lives; the test passes a literal.
    requestName = valueRequest.name;
    if (request.code == GmfnValueRequest::kGetCode) {
      // One value serves all names in the directory, so a get answers the last set, or 7 before
      // that.
      valueRequest.value = gmfnValue;
    } else {
      gmfnValue = valueRequest.value;
    }
    return true;
  }

  std::unique_ptr<ro_file> OpenWrite(const char16_t*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<ro_file> OpenWrite(iterator*, std::uint32_t) override { return Unsupported(); }
  std::unique_ptr<ro_file> OpenWrite(const file_identifier*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<rio_file> OpenReadWrite(const char16_t*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<rio_file> OpenReadWrite(iterator*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<rio_file> OpenReadWrite(const file_identifier*, std::uint32_t) override {
    return Unsupported();
  }
  std::unique_ptr<rio_file> Create(const char16_t*, std::uint32_t, const AccessRights*) override {
    return Unsupported();
  }
  bool Rename(const char16_t*, const char16_t*) override { return Fail(NotSupported()); }

  bool Remove(const char16_t* name) override {
    const std::string path = Resolve(name);
    // Logged before any check, so the log shows refused attempts too.
    tree_.log.push_back("unlink " + path);
    if (tree_.denied.count(path) != 0) {
      return Fail(MakeFileError(FileErrorCode::AccessDenied, ERROR_LOCATION));
    }
    // Only kind 128 counts as a directory here, so links to directories would be removed by this
    // method as well. The logs tell which method the walk chose.
    if (!tree_.Has(path) || tree_.IsDir(path)) return Fail(RemoveFailed());
    tree_.entries.erase(path);
    return Succeed();
  }
  bool CreateDir(const char16_t* name, const AccessRights* rights) override {
    const std::string path = Resolve(name);
    // The mode is written in decimal, so 0700 appears as 448.
    tree_.log.push_back("mkdir " + path +
                        (rights != nullptr ? " " + std::to_string(rights->mode) : std::string()));
    if (tree_.Has(path)) {
      // The condition lies in the cause chain, not at its head.
      Common::Error error = MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION);
      error.AddSubError(MakeFileError(FileErrorCode::AlreadyExists, ERROR_LOCATION));
      return Fail(error);
    }
    if (tree_.denied.count(path) != 0) {
      return Fail(MakeFileError(FileErrorCode::AccessDenied, ERROR_LOCATION));
    }
    // The parent is looked at after the path itself: an existing path is reported first, then a
    // denied one, then a missing parent as NotFound and a parent that is a file as CreateFailed.
    if (!tree_.Has(ParentOf(path))) {
      return Fail(MakeFileError(FileErrorCode::NotFound, ERROR_LOCATION));
    }
    if (!tree_.IsDir(ParentOf(path))) {
      return Fail(MakeFileError(FileErrorCode::CreateFailed, ERROR_LOCATION));
    }
    tree_.entries[path] = 128;
    return Succeed();
  }
  bool RemoveDir(const char16_t* name) override {
    const std::string path = Resolve(name);
    tree_.log.push_back("rmdir " + path);
    // Kinds from 150 up are treated as links to directories and go even if entries lie below them.
    // A plain directory must be empty, so a walk has to clear its children first. The `denied` set
    // is not consulted here.
    const bool isLink = tree_.Has(path) && tree_.entries[path] >= 150;
    if (!isLink && (!tree_.IsDir(path) || !tree_.Children(path).empty())) {
      return Fail(RemoveFailed());
    }
    tree_.entries.erase(path);
    return Succeed();
  }

  std::uint32_t openFlags = 0;
  const char16_t* requestName = nullptr;
  std::uint32_t gmfnValue = 7;

 private:
  std::string Resolve(const char16_t* name) const {
    // From "/a/b", the name "c" gives "/a/b/c", "." gives "/a/b" and ".." gives "/a". At the root,
    // ".." stays at the root and a name gets no second slash.
    const std::string text = Common::Utf16ToUtf8String(name);
    if (text == ".") return path_;
    if (text == "..") return ParentOf(path_);
    return path_ == "/" ? "/" + text : path_ + "/" + text;
  }
  static Common::Error NotSupported() {
    return MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION);
  }
  static Common::Error RemoveFailed() {
    return MakeFileError(FileErrorCode::RemoveFailed, ERROR_LOCATION);
  }
  bool Succeed() {
    // A successful change clears an older error. The directory's changes do not test for a stored
    // error first, so a walk can go on after a failed removal.
    SetLastError(Common::Error());
    return true;
  }
  // Null of any owning type, with "not supported" stored.
  struct UnsupportedResult {
    // The return type of the calling method picks T, so one helper serves all the methods that
    // answer a unique_ptr.
    template <typename T>
    operator std::unique_ptr<T>() const {
      return nullptr;
    }
  };
  UnsupportedResult Unsupported() {
    Fail(NotSupported());
    return {};
  }

  // Not owned: the tree has to outlive each directory that refers to it.
  Tree& tree_;
  std::string path_;
  Common::String dirPath_;
};

TEST(CreateDirTreeTest, CreatesTheMissingDirectoriesFromTheTopDown) {
  struct Case {
    const char* name;
    std::map<std::string, std::uint32_t> before;
    std::vector<std::string> log;
  };
  // Creation starts at the bottom, climbs one level per failure and, after the first success,
  // comes down again through the levels that failed. With only /a present, /a/b/c fails, /a/b
  // works, and /a/b/c is tried again. The last case logs nothing, so the helper sees that the
  // directory is there before it tries to create it.
  const Case cases[] = {
      {"parent present", {{"/a", 128}, {"/a/b", 128}}, {"mkdir /a/b/c"}},
      {"two missing", {{"/a", 128}}, {"mkdir /a/b/c", "mkdir /a/b", "mkdir /a/b/c"}},
      {"up to the root",
       {},
       {"mkdir /a/b/c", "mkdir /a/b", "mkdir /a", "mkdir /a/b", "mkdir /a/b/c"}},
      {"present already", {{"/a", 128}, {"/a/b", 128}, {"/a/b/c", 128}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree{c.before, {}, {}};
    MemoryDir dir(tree, "/a/b/c");
    EXPECT_TRUE(CreateDirTree(dir, nullptr).IsSuccess());
    EXPECT_EQ(tree.log, c.log);
    EXPECT_EQ(tree.Paths(), (std::vector<std::string>{"/a", "/a/b", "/a/b/c"}));
    EXPECT_TRUE(dir.GetLastError().IsSuccess());
  }
}

TEST(CreateDirTreeTest, GivesTheRecordToEveryCreation) {
  Tree tree;
  MemoryDir dir(tree, "/a/b");
  // The mode shows up in each log line, which proves that the same record goes to the retried
  // creations and to those of the parents.
  const AccessRights rights{0, 0700};
  EXPECT_TRUE(CreateDirTree(dir, &rights).IsSuccess());
  EXPECT_EQ(tree.log,
            (std::vector<std::string>{"mkdir /a/b 448", "mkdir /a 448", "mkdir /a/b 448"}));
}

TEST(CreateDirTreeTest, AnswersTheFailureBelowAFileInTheWay) {
  Tree tree{{{"/a", 128}, {"/a/b", 0}}, {}, {}};
  MemoryDir dir(tree, "/a/b/c");
  EXPECT_EQ(CreateDirTree(dir, nullptr).GetCode(), Code(FileErrorCode::CreateFailed));
  // A file at /a/b makes the first creation fail. Creating /a/b then answers that the path exists,
  // so the climb turns there, and the retry fails for good with the error that is returned.
  EXPECT_EQ(tree.log, (std::vector<std::string>{"mkdir /a/b/c", "mkdir /a/b", "mkdir /a/b/c"}));
}

TEST(CreateDirTreeTest, StopsClimbingAtTheRootWithTheLastFailure) {
  Tree tree{{}, {"/a"}, {}};
  MemoryDir dir(tree, "/a/b");
  EXPECT_EQ(CreateDirTree(dir, nullptr).GetCode(), Code(FileErrorCode::AccessDenied));
  // The root exists, so the climb turns there and the creation of /a fails again.
  EXPECT_EQ(tree.log, (std::vector<std::string>{"mkdir /a/b", "mkdir /a", "mkdir /", "mkdir /a"}));
}

TEST(RemoveDirTreeTest, EmptiesDepthFirstAndRemovesTheRootUnlessKept) {
  for (const bool keepRoot : {true, false}) {
    SCOPED_TRACE(keepRoot);
    Tree tree{{{"/r", 128},
               {"/r/d", 128},
               {"/r/d/e", 128},
               {"/r/d/g", 0},
               {"/r/f", 0},
               {"/r/p", 3},
               {"/r/s", 4},
               {"/r/z", 5}},
              {},
              {}};
    MemoryDir root(tree, "/r");
    EXPECT_TRUE(RemoveDirTree(root, keepRoot).IsSuccess());
    // Within one directory the entries that are not directories go first, then the subdirectories,
    // each emptied before its own rmdir. That is why /r/z precedes /r/d/g although it sorts later,
    // and /r/d/g precedes /r/d/e.
    std::vector<std::string> log{"unlink /r/f",   "unlink /r/p",  "unlink /r/s", "unlink /r/z",
                                 "unlink /r/d/g", "rmdir /r/d/e", "rmdir /r/d"};
    if (!keepRoot) log.push_back("rmdir /r");
    EXPECT_EQ(tree.log, log);
    EXPECT_EQ(tree.Paths(), keepRoot ? std::vector<std::string>{"/r"} : std::vector<std::string>{});
    EXPECT_TRUE(root.GetLastError().IsSuccess());
  }
}

TEST(RemoveDirTreeTest, RemovesLinksToDirectoriesWithoutEnteringThem) {
  // Kind 151 goes by rmdir, with its child /r/l/x left alone. Kind 200 is neither removed nor
  // reported: no call is logged for /r/o and the result is still success.
  Tree tree{{{"/r", 128}, {"/r/l", 151}, {"/r/l/x", 0}, {"/r/o", 200}}, {}, {}};
  MemoryDir root(tree, "/r");
  EXPECT_TRUE(RemoveDirTree(root, true).IsSuccess());
  EXPECT_EQ(tree.log, std::vector<std::string>{"rmdir /r/l"});

  // The starting directory can be a link itself. It is then removed as one entry, and /r/x behind
  // it causes no call.
  Tree linked{{{"/r", 150}, {"/r/x", 0}}, {}, {}};
  MemoryDir link(linked, "/r");
  EXPECT_TRUE(RemoveDirTree(link, false).IsSuccess());
  EXPECT_EQ(linked.log, std::vector<std::string>{"rmdir /r"});

  // The target of a symbolic link keeps its content.
  Tree symbolic{{{"/r", 5}, {"/r/x", 0}}, {}, {}};
  MemoryDir symlink(symbolic, "/r");
  EXPECT_TRUE(RemoveDirTree(symlink, false).IsSuccess());
  // Kind 5 goes through Remove, unlike kind 150 above, which goes through RemoveDir.
  EXPECT_EQ(symbolic.log, std::vector<std::string>{"unlink /r"});
}

TEST(RemoveDirTreeTest, GoesOnAfterAFailureAndAnswersTheFirst) {
  Tree tree{{{"/r", 128}, {"/r/a", 0}, {"/r/b", 0}}, {"/r/a"}, {}};
  MemoryDir root(tree, "/r");
  EXPECT_EQ(RemoveDirTree(root, false).GetCode(), Code(FileErrorCode::AccessDenied));
  // After the refusal for /r/a the walk still removes /r/b and tries /r, which fails because /r/a
  // is left. The answer is the earlier AccessDenied, not the RemoveFailed of the last step.
  EXPECT_EQ(tree.log, (std::vector<std::string>{"unlink /r/a", "unlink /r/b", "rmdir /r"}));
  EXPECT_EQ(tree.Paths(), (std::vector<std::string>{"/r", "/r/a"}));
  EXPECT_TRUE(root.GetLastError().IsSuccess());

  MemoryDir missing(tree, "/m");
  EXPECT_EQ(RemoveDirTree(missing, true).GetCode(), Code(FileErrorCode::NotSupported));
}

TEST(RemoveDirTreeTest, ListingThatStopsEarlyIsAFailureUnlessItsCauseIsErrnoZero) {
  // Puts an errno beneath an EndOfData error. With 0 the listing counts as complete; with EIO the
  // same head code is answered as a failure.
  const auto endWithErrno = [](int errnoValue) {
    Common::Error end = MakeFileError(FileErrorCode::EndOfData, ERROR_LOCATION);
    Common::AddPosixError(end, errnoValue);
    return end;
  };
  const struct {
    const char* what;
    Common::Error end;
    std::uint32_t code;
  } cases[] = {
      {"read failure", MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION),
       Code(FileErrorCode::ReadFailed)},
      {"end with an errno", endWithErrno(EIO), Code(FileErrorCode::EndOfData)},
      {"end with errno 0", endWithErrno(0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree{{{"/r", 128}, {"/r/a", 0}, {"/r/b", 0}}, {}, {}, {{"/r", c.end}}};
    MemoryDir root(tree, "/r");
    EXPECT_EQ(RemoveDirTree(root, true).GetCode(), c.code);
    // The listing ends after its first entry, so /r/b is not seen in any case, and not even in the
    // one that answers success.
    EXPECT_EQ(tree.log, std::vector<std::string>{"unlink /r/a"});
    EXPECT_TRUE(root.GetLastError().IsSuccess());
  }
}

TEST(ControlRequestSendersTest, SendTheirRecordsAndTakeTheAnswer) {
  Tree tree{{{"/d", 128}, {"/d/f", 0}}, {}, {}};
  MemoryDir dir(tree, "/d");
  std::uint32_t value = 1;

  EXPECT_TRUE(GetUnixFileFlags(dir, u"f", value).IsSuccess());
  EXPECT_EQ(value, 0x80010u);
  EXPECT_EQ(dir.openFlags, 1u);  // no lock at open
  // The open fails inside the directory, and the sender moves that error from the directory into
  // its answer, as the next check shows.
  EXPECT_EQ(GetUnixFileFlags(dir, u"missing", value).GetCode(), Code(FileErrorCode::NotFound));
  EXPECT_TRUE(dir.GetLastError().IsSuccess());

  EXPECT_TRUE(SetGmfnValueByName(dir, u"f", 42).IsSuccess());
  EXPECT_EQ(Common::String(dir.requestName), u"f");
  // Reads back what the set before it stored: 42, where the directory began with 7.
  EXPECT_TRUE(GetGmfnValue(dir, u"f", value).IsSuccess());
  EXPECT_EQ(value, 42u);

  FlagsFile file;
  // FlagsFile passes this code on to the default, which stores NotSupported; the sender returns
  // that error and leaves the file without one.
  EXPECT_EQ(SetGmfnValueOnFile(file, 3).GetCode(), Code(FileErrorCode::NotSupported));
  EXPECT_TRUE(file.GetLastError().IsSuccess());
}

}  // namespace
