// The resource module: one shared handle per process and the module's files as si_file.
#define COMMON_SOURCE_NAME "core/common/zipopen"

#include "core/common/zipopen.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/common/error_serialization.h"
#include "core/common/module_path.h"
#include "core/common/string_utils.h"
#include "core/include/file/file_error.h"

namespace Common {
namespace {

constinit std::atomic<ResourceApi::Module*> g_module{nullptr};
constinit std::atomic<bool> g_exitHandlerRegistered{false};

void CloseModuleAtExit() {
  if (ResourceApi::Module* module = g_module.exchange(nullptr, std::memory_order_acq_rel)) {
    ResourceApi::CloseModule(module);
  }
}

// One file of the module; owns the host's file handle.
class SIFileWrapper final : public si_file {
 public:
  explicit SIFileWrapper(ResourceApi::File* file) noexcept : file_(file) {}
  ~SIFileWrapper() override { ResourceApi::CloseFile(file_); }

  using i_file::Read;

  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override {
    count = 0;
    if (HasFailed()) return false;
    // Asking for more than a 32-bit count can say gives a short read, never a wrapped size.
    const auto asked = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
    std::uint32_t got = 0;
    const bool read = ResourceApi::ReadFile(file_, buffer, asked, &got);
    count = got;
    if (read) return true;
    FailFromHost(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("Read", 74)));
    return false;
  }

  void Rewind() override {
    if (HasFailed() || ResourceApi::RewindFile(file_)) return;
    FailFromHost(MakeFileError(FileErrorCode::SeekFailed, ERROR_LOCATION_AT("Rewind", 59)));
  }

  std::uint64_t Size() override {
    if (HasFailed()) return 0;
    std::uint64_t size = 0;
    if (ResourceApi::GetFileSize(file_, &size)) return size;
    FailFromHost(MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("Size", 66)));
    return 0;
  }

 private:
  // Stores the error that the host kept for the handle, or `fallback` when it kept none.
  void FailFromHost(Error fallback) noexcept {
    std::uint32_t length = 0;
    const std::unique_ptr<unsigned char[]> blob(ResourceApi::GetFileError(file_, &length));
    Error error;
    try {
      if (blob) error = DeserializeError(blob.get(), length);
    } catch (const std::bad_alloc&) {  // interning its names ran out of memory
    }
    // A blob that holds no complete error must not leave the object looking clean.
    SetLastError(error.IsSuccess() ? std::move(fallback) : std::move(error));
  }

  ResourceApi::File* file_;
};

}  // namespace

ResourceApi::Module* OpenResourceModule() {
  if (ResourceApi::Module* module = g_module.load(std::memory_order_acquire)) return module;
  // The host library is asked with a null path first, which opens nothing.
  static_cast<void>(ResourceApi::OpenModule(nullptr));
  if (ResourceApi::Module* module = g_module.load(std::memory_order_acquire)) return module;

  ResourceApi::Module* own = ResourceApi::OpenModule(GetOwnModulePathU16().c_str());
  if (own == nullptr) return nullptr;
  ResourceApi::Module* stored = nullptr;
  if (!g_module.compare_exchange_strong(stored, own, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
    ResourceApi::CloseModule(own);  // another thread was first
    return stored;
  }
  if (!g_exitHandlerRegistered.exchange(true, std::memory_order_acq_rel)) {
    std::atexit(&CloseModuleAtExit);
  }
  return own;
}

std::unique_ptr<si_file> OpenResourceFile(const char16_t* name) {
  ResourceApi::Module* module = OpenResourceModule();
  ResourceApi::File* file = ResourceApi::OpenFile(module, NarrowAsciiCopy(name).get(), nullptr);
  if (file == nullptr) return nullptr;
  try {
    return std::make_unique<SIFileWrapper>(file);
  } catch (...) {
    ResourceApi::CloseFile(file);
    throw;
  }
}

}  // namespace Common
