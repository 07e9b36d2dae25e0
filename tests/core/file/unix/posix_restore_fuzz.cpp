// Fuzzes the restore of an entry from backup chunks: any chunk sequence fails cleanly or
// restores, and a failed restore leaves nothing behind but a directory.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/file/unix/posix_backup.h"
#include "core/file/unix/posix_dir.h"
#include "tests/core/file/memory_backup_stream.h"
#include "tests/core/file/unix/scratch.h"

namespace {

// The scratch directory of the run, removed at exit.
const std::string& ScratchPath() {
  static const FileTest::ScratchDir scratch;
  return scratch.Path();
}

class InputCallback final : public BackupCallback {
 public:
  InputCallback(std::uint8_t cancelAfter, int answer) : left_(cancelAfter), answer_(answer) {}
  void ReportProgress(std::uint64_t) override {}
  bool IsCancelled() override { return left_ != 0 && --left_ == 0; }
  int Ask(const Common::Error&, const char16_t*) override { return answer_; }

 private:
  std::uint8_t left_;
  int answer_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unknown entry kinds are reported as assertions, which would only slow the runs.
  setenv("ORVANTA_SAFE_ASSERT", "off", 1);
  // Sparse offsets may point far out; writes stay small.
  const rlimit limit{1 << 20, 1 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  return 0;
}

// Input: a flag byte, a callback byte, then chunks of a type byte, a u16 length and the
// payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t flags = data[0];
  InputCallback callback(data[1] & 0x3F, data[1] >> 6);
  FileTest::MemoryBackupStream stream;
  for (std::size_t at = 2; at + 3 <= size;) {
    const auto type = static_cast<ChunkType>(data[at]);
    const std::size_t length =
        std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    stream.chunks.push_back(
        {type, std::string(reinterpret_cast<const char*>(data + at + 3), length)});
    at += 3 + length;
  }
  posix_dir dir(ScratchPath());
  const Common::Error error = PosixRestoreFile(
      dir, dir.GetDirPath(), u"e", {&stream, data[1] != 0 ? &callback : nullptr, flags});
  const std::string entry = ScratchPath() + "/e";
  struct stat status {};
  const bool exists = lstat(entry.c_str(), &status) == 0;
  if (!error.IsSuccess() && exists && !S_ISDIR(status.st_mode)) std::abort();
  std::error_code ignored;
  std::filesystem::remove_all(entry, ignored);
  return 0;
}
