// Directory-entry identifiers sharing one block per distinct name.
#include "core/file/unix/the_identifier.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Laid out as the head, the UTF-16 name with its zero unit, then the native bytes.
struct the_identifier::Block {
  std::atomic<std::int64_t> count;
  const char* native;
  std::size_t nativeSize;

  char16_t* Name() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
};

namespace {

static_assert(sizeof(the_identifier::Block) % alignof(char16_t) == 0);

// Shared by every identifier of an empty name without native bytes. Its count starts at 1
// so that it never drops to 0.
struct EmptyBlock {
  the_identifier::Block head;
  char16_t name[1];
};
constinit EmptyBlock g_emptyBlock = {{1, nullptr, 0}, {u'\0'}};

void Release(the_identifier::Block* block) noexcept {
  if (block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(block);
}

}  // namespace

the_identifier::the_identifier(const char16_t* name, const char* native, std::size_t nativeSize) {
  const std::size_t length = name ? std::char_traits<char16_t>::length(name) : 0;
  if (length == 0 && nativeSize == 0) {
    g_emptyBlock.head.count.fetch_add(1, std::memory_order_relaxed);
    block_ = &g_emptyBlock.head;
    return;
  }
  const std::size_t nameBytes = (length + 1) * sizeof(char16_t);
  void* memory = std::malloc(sizeof(Block) + nameBytes + nativeSize);
  if (memory == nullptr) throw std::bad_alloc();
  block_ = ::new (memory) Block{{1}, nullptr, nativeSize};
  char16_t* units = block_->Name();
  if (length != 0) std::memcpy(units, name, length * sizeof(char16_t));
  units[length] = u'\0';
  if (nativeSize != 0) {
    char* bytes = reinterpret_cast<char*>(units + length + 1);
    std::memcpy(bytes, native, nativeSize);
    block_->native = bytes;
  }
}

the_identifier::~the_identifier() { Release(block_); }

std::unique_ptr<file_identifier> the_identifier::Clone() const noexcept {
  block_->count.fetch_add(1, std::memory_order_relaxed);
  try {
    return std::make_unique<the_identifier>(SharedTag{}, block_);
  } catch (const std::bad_alloc&) {
    Release(block_);
    return nullptr;
  }
}

const char16_t* the_identifier::GetName() const noexcept { return block_->Name(); }

const char* the_identifier::GetNativeName() const noexcept { return block_->native; }

std::size_t the_identifier::GetNativeSize() const noexcept { return block_->nativeSize; }
