// Tests of the source names that errors and assertion reports carry: one site of each source
// file that declares a name, from every layer.
#include "core/common/source_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/common/assert.h"
#include "core/common/cmdline_tokenizer.h"
#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/random.h"
#include "core/common/token_enum.h"
#include "core/common/trace_value.h"
#include "core/common/unix/mutex.h"
#include "core/common/unix/thread.h"
#include "core/common/unix/tls.h"
#include "core/common/uri/utils.h"
#include "core/common/zipopen.h"
#include "core/file/backup.h"
#include "core/file/file_utils.h"
#include "core/file/memfile.h"
#include "core/file/restore.h"
#include "core/file/unix/posix_backup.h"
#include "core/file/unix/posix_dir.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/data_accessor.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/path_utils.h"
#include "enterprise/common/mek/plain_object.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/utils.h"
#include "host/resmod/test_control.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/core/file/unix/scratch.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace {

// The name and line a site must carry, and the line tag that follows from them.
struct Site {
  consteval Site(const char* carriedName, std::uint32_t carriedLine)
      : name(carriedName),
        line(carriedLine),
        tag(Common::Detail::FileLineTagBase(carriedName) + carriedLine) {}
  const char* name;
  std::uint32_t line;
  Common::LineTag tag;
};

// What a site left: the head of its error, or the file and line of its one assertion report.
struct Carried {
  std::string file;
  std::uint32_t line = 0;
  bool hasTag = false;
  Common::LineTag tag = 0;
};

Carried OfError(const Common::Error& error) {
  const Common::ErrorNode* head = error.GetHead();
  if (head == nullptr || head->file == nullptr) return {};
  return {head->file, head->line, true, head->lineTag};
}

template <typename Action>
Carried OfThrown(Action&& action) {
  try {
    action();
  } catch (const Common::Error& error) {
    return OfError(error);
  }
  return {};
}

template <typename Action>
Carried OfReport(Action&& action) {
  Common::Testing::AssertionRecorder recorder;
  action();
  const std::vector<std::string> reports = recorder.Take();
  if (reports.size() != 1) return {};
  const std::string& report = reports[0];
  const std::size_t file = report.rfind(", file ");
  const std::size_t line = report.rfind(", line ");
  if (file == std::string::npos || line == std::string::npos || line < file) return {};
  return {report.substr(file + 7, line - file - 7),
          static_cast<std::uint32_t>(std::stoul(report.substr(line + 7)))};
}

std::int32_t ReturnZero(void*) { return 0; }

class CancellingCallback final : public BackupCallback {
 public:
  void ReportProgress(std::uint64_t) override {}
  bool IsCancelled() override { return true; }
  int Ask(const Common::Error&, const char16_t*) override { return 0; }
};

const Mek::Construction::UnitFactory& Memory() { return *Mek::GetInMemoryUnitFactory(); }

TEST(SourceName, EverySiteCarriesTheNameOfItsSource) {
  using namespace Common;
  const FileTest::ScratchDir scratch;
  posix_dir dir(scratch.Path());
  // Not here: the reports of event_unix and the notification poller, which need a broken
  // platform; xml_resource, which needs a program without a resource module (its own test
  // checks the report); unit_holder, whose one error no caller can reach.
  struct Case {
    const char* source;
    Site site;
    std::function<Carried()> make;
  };
  const Case cases[] = {
      {"core/common/error.cpp",
       {"core/common/error", 346},
       [] {
         Error error;
         AddPosixError(error, ENOENT);
         return OfError(error);
       }},
      {"core/common/cmdline_tokenizer.cpp",
       {"cmdline_tokenizer", 96},
       [] { return OfThrown([] { TokenizeCommandLine(u"abc\\", kShellCommandLine); }); }},
      {"core/common/guid.cpp",
       {"guid", 56},
       [] {
         return OfReport([] {
           Guid guid{};
           GenerateGuid(guid, 1);
         });
       }},
      {"core/common/random.cpp",
       {"random", 201},
       [] {
         Common::Detail::ResetRandomDevicesForTesting("/nonexistent/random", "/nonexistent/random");
         const Carried carried = OfReport([] {
           unsigned char bytes[4];
           GetRandomBytes(bytes, sizeof bytes, 1);
         });
         Common::Detail::ResetRandomDevicesForTesting("/dev/urandom", "/dev/random");
         return carried;
       }},
      {"core/common/token_enum.cpp",
       {"token_enum", 96},
       [] { return OfThrown([] { CreateTokenEnumerator({})->GetToken(); }); }},
      {"core/common/trace_value.cpp",
       {"core/common/trace", 206},
       [] {
         return OfReport([] {
           // A kind beyond the known ones, as only a damaged value from the host has.
           alignas(TraceValue) unsigned char storage[sizeof(TraceValue)];
           auto* value = new (storage) TraceValue(nullptr);
           const std::uint32_t unknownKind = 12;
           std::memcpy(storage, &unknownKind, sizeof unknownKind);
           value->~TraceValue();
         });
       }},
      {"core/common/uri/utils.cpp",
       {"core/common/uri/utils", 149},
       [] { return OfThrown([] { StringToHexDigit('x'); }); }},
      {"core/common/zipopen.cpp",
       {"core/common/zipopen", 74},
       [] {
         const std::unique_ptr<si_file> file = OpenResourceFile(u"locales");
         if (file == nullptr) return Carried{};
         HostTest::FailNextResourceFileOperation(nullptr, 0);
         char buffer[4];
         std::uint64_t count = 0;
         file->Read(buffer, sizeof buffer, count);
         return OfError(TakeLastError(*file));
       }},
      {"core/common/unix/mutex.cpp",
       {"mutex_unix", 51},
       [] {
         return OfReport([] {
           Mutex mutex;
           mutex.Unlock();
         });
       }},
      {"core/common/unix/thread.cpp",
       {"thread_unix", 263},
       [] {
         return OfReport([] {
           Thread thread(&ReturnZero, nullptr);
           thread.Wait();
           thread.SetPriority(1);
         });
       }},
      {"core/common/unix/tls.cpp",
       {"tls_unix", 35},
       [] { return OfReport([] { Tls::Get(Tls::OUT_OF_INDEXES); }); }},
      {"core/file/file.cpp",
       {"core/include/file/file", 27},
       [] {
         const std::unique_ptr<MemoryFile> file = CreateMemoryFile();
         char buffer[4];
         static_cast<i_file&>(*file).Read(buffer, sizeof buffer);
         return OfError(TakeLastError(*file));
       }},
      {"core/file/dir.cpp",
       {"core/include/file/dir", 232},
       [&dir] {
         dir.SetDOSAttributes(u"entry", 0);
         return OfError(TakeLastError(dir));
       }},
      {"core/file/dir.cpp",
       {"core/file/dir", 35},
       [&dir] {
         char16_t label[8];
         dir.GetVolumeLabel(label, 8);
         return OfError(TakeLastError(dir));
       }},
      {"core/file/memfile.cpp",
       {"core/file/memfile", 110},
       [] {
         const std::unique_ptr<MemoryFile> file = CreateMemoryFile(8);
         file->Truncate(9);
         return OfError(TakeLastError(*file));
       }},
      {"core/file/file_utils.cpp",
       {"core/file/utils", 169},
       [] { return OfError(SimpleCopyFile(nullptr, CreateMemoryFile().get())); }},
      {"core/file/backup.cpp",
       {"core/file/backup", 113},
       [] {
         return OfError(CommonBackupFile(nullptr, nullptr, {nullptr, nullptr, 0}));
       }},
      {"core/file/restore.cpp",
       {"core/file/backup", 283},
       [] {
         CancellingCallback cancelling;
         const std::unique_ptr<MemoryFile> reader = CreateMemoryFile();
         const std::unique_ptr<MemoryFile> file = CreateMemoryFile();
         return OfError(RestorePlainStream(*reader, *file, 1, &cancelling));
       }},
      {"core/file/unix/posix_file.cpp",
       {"core/file/unix/posixsp", 388},
       [&dir] {
         const std::unique_ptr<ro_file> file = dir.Create(u"created", 0, nullptr);
         if (file == nullptr) return Carried{};
         file->SeekCurrent(-1);
         return OfError(TakeLastError(*file));
       }},
      {"core/file/unix/posix_dir.cpp",
       {"core/file/unix/posixsp", 671},
       [&dir] {
         dir.OpenRead(u"missing", 0);
         return OfError(TakeLastError(dir));
       }},
      {"core/file/unix/posix_dir_changes.cpp",
       {"core/file/unix/posixsp", 908},
       [&dir] {
         dir.Remove(u"missing");
         return OfError(TakeLastError(dir));
       }},
      {"core/file/unix/posix_dir_iterator.cpp",
       {"core/file/unix/posixsp", 1683},
       [&dir] {
         dir.GetIterator(u"missing");
         return OfError(TakeLastError(dir));
       }},
      {"core/file/unix/posix_backup.cpp",
       {"core/file/unix/posix_backup", 155},
       [] {
         std::size_t length = 0;
         return OfError(GetXattr("/nonexistent/entry", "user.name", nullptr, 0, length));
       }},
      {"enterprise/common/mek/array_value_holder.cpp",
       {"enterprise/common/mek/array_value_holder", 53},
       [] {
         return OfThrown([] {
           const Mek::Build::UnitPtr array = Memory().CreateArray();
           Mek::Build::ArrayOf(*array).Insert(1, Memory().CreateNil());
         });
       }},
      {"enterprise/common/mek/composite_value_holder.cpp",
       {"enterprise/common/mek/composite_value_holder", 104},
       [] {
         return OfThrown([] {
           const Mek::Build::UnitPtr composite = Memory().CreateComposite();
           Mek::Build::CompositeOf(*composite).Set(nullptr);
         });
       }},
      {"enterprise/common/mek/property_holder.cpp",
       {"enterprise/common/mek/property_holder", 36},
       [] { return OfThrown([] { Memory().CreateProperty("p", nullptr); }); }},
      {"enterprise/common/mek/trait_holder.cpp",
       {"enterprise/common/mek/trait_holder", 37},
       [] { return OfThrown([] { Memory().CreateTrait("t", nullptr); }); }},
      {"enterprise/common/mek/traits_holder.cpp",
       {"enterprise/common/mek/traits_holder", 109},
       [] { return OfThrown([] { Memory().CreateNil()->GetTraits().Add(nullptr); }); }},
      {"enterprise/common/mek/basic_operations.cpp",
       {"basic_operations", 57},
       [] { return OfThrown([] { Mek::Util::BasicOperations(nullptr).GetUnitFactory(); }); }},
      {"enterprise/common/mek/const_unit.cpp",
       {"const_unit", 89},
       [] {
         return OfThrown([] {
           const Mek::ConstUnit root(
               std::shared_ptr<const Mek::View::Unit>(Memory().CreateComposite()));
           root["x"].GetUnit();
         });
       }},
      {"enterprise/common/mek/const_data_accessor.cpp",
       {"const_data_accessor", 125},
       [] { return OfThrown([] { Mek::ConstDataAccessor(nullptr).GetUnit(); }); }},
      {"enterprise/common/mek/data_accessor.cpp",
       {"data_accessor", 70},
       [] { return OfThrown([] { Mek::DataAccessor(nullptr).GetUnit(); }); }},
      {"enterprise/common/mek/path_utils.cpp",
       {"path_utils", 332},
       [] {
         return OfThrown([] {
           Mek::Util::CheckBranchValidity(static_cast<const Mek::View::Unit*>(nullptr), u".a");
         });
       }},
      {"enterprise/common/mek/plain_object.cpp",
       {"enterprise/common/mek/plain_object", 245},
       [] { return OfThrown([] { Mek::BaseObject().Factory(); }); }},
      {"enterprise/common/mek/types_mismatch.cpp",
       {"enterprise/common/mek/types_mismatch", 50},
       [] { return OfError(Mek::Util::Detail::MakeTypeMismatchError()); }},
      {"enterprise/common/mek/utils.cpp",
       {"enterprise/common/mek/utils", 845},
       [] {
         return OfThrown([] { Mek::Util::GetUniqueTraitByName(*Memory().CreateNil(), "Is"); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Carried carried = c.make();
    EXPECT_EQ(carried.file, c.site.name);
    EXPECT_EQ(carried.line, c.site.line);
    if (carried.hasTag) {
      EXPECT_EQ(carried.tag, c.site.tag);
    }
  }
}

}  // namespace
