// A sink for the output of child processes that records what reaches it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/include/file/file.h"
#include "core/include/file/file_error.h"

namespace ChildProcess::Testing {

// Records its writes and flushes; fails as told.
class RecordingSink final : public o_file {
 public:
  bool failFirstWrite = false;
  std::uint32_t flushError = 0;
  std::vector<std::uint64_t> writes;
  std::string data;
  int flushes = 0;

  using o_file::Write;
  bool Write(const void* bytes, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (failFirstWrite && writes.empty()) {
      writes.push_back(size);
      return Fail(MakeFileError(FileErrorCode::WriteFailed, 1, "sink", "Write", 1));
    }
    writes.push_back(size);
    data.append(static_cast<const char*>(bytes), size);
    count = size;
    return true;
  }
  bool Flush() override {
    ++flushes;
    if (flushError == 0) return true;
    return Fail(Common::Error(flushError, 1, "sink", "Flush", 1));
  }
};

}  // namespace ChildProcess::Testing
