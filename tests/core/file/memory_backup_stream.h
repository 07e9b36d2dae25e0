// Test helpers: a backup stream that keeps its chunks in memory, with failures on request,
// and the little-endian bytes of payload words.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/include/file/backup_stream.h"
#include "core/include/file/file_error.h"

namespace FileTest {

inline std::string Le16(std::uint16_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8)};
}
inline std::string Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }
inline std::string Le64(std::uint64_t value) {
  return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

struct Chunk {
  ChunkType type;
  std::string bytes;
};

// A chunk payload as a reader; `failAt` makes the read that reaches that offset fail.
class ChunkReader final : public i_file {
 public:
  explicit ChunkReader(std::string bytes, std::uint64_t failAt = UINT64_MAX)
      : bytes_(std::move(bytes)), failAt_(failAt) {}
  using i_file::Read;
  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (HasFailed()) return false;
    if (position_ + size > failAt_) {
      return Fail(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION));
    }
    count = std::min<std::uint64_t>(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return true;
  }

 private:
  std::string bytes_;
  std::uint64_t position_ = 0;
  std::uint64_t failAt_;
};

class MemoryBackupStream final : public backup_stream {
 public:
  std::deque<Chunk> chunks;
  // Set to make CreateChunk, or the NextChunk that would give chunk `failNextAt`, fail.
  bool failCreate = false;
  std::size_t failNextAt = SIZE_MAX;

  std::unique_ptr<chunk_writer> CreateChunk(ChunkType type) override {
    if (failCreate) {
      Fail(MakeFileError(FileErrorCode::NoSpace, ERROR_LOCATION));
      return nullptr;
    }
    chunks.push_back({type, {}});
    return std::make_unique<Writer>(chunks.back().bytes);
  }

  std::unique_ptr<i_file> NextChunk(ChunkType& type) override {
    if (next_ == failNextAt) {
      Fail(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION));
      return nullptr;
    }
    if (next_ == chunks.size()) return nullptr;
    type = chunks[next_].type;
    return std::make_unique<ChunkReader>(chunks[next_++].bytes);
  }

  void Reset() {
    chunks.clear();
    failCreate = false;
    failNextAt = SIZE_MAX;
    next_ = 0;
  }

  std::vector<int> Types() const {
    std::vector<int> types;
    for (const Chunk& chunk : chunks) types.push_back(static_cast<int>(chunk.type));
    return types;
  }

 private:
  // Payloads start 8 bytes into their buffers, as a framing writer would have them.
  class Writer final : public chunk_writer, private raw_data_allocator {
   public:
    explicit Writer(std::string& bytes) : bytes_(bytes) {}
    bool WriteData(std::unique_ptr<raw_data>& data) override {
      bytes_.append(reinterpret_cast<const char*>(data->Payload()), data->size);
      return true;
    }
    raw_data_allocator& GetAllocator() override { return *this; }
    std::unique_ptr<raw_data> Allocate(std::uint64_t size) override {
      return std::make_unique<raw_data>(std::make_unique<std::uint8_t[]>(size + 8), size, 8);
    }

   private:
    std::string& bytes_;
  };

  std::size_t next_ = 0;
};

}  // namespace FileTest
