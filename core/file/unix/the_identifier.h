// The POSIX directory-entry identifier: a UTF-16 name and the entry's native name bytes.
#pragma once

#include <cstddef>
#include <memory>

#include "core/include/file/file_identifier.h"

// Immutable; copies share one reference-counted block holding both names.
class the_identifier final : public file_identifier {
 public:
  // A null name is the empty name. `native` may be null when `nativeSize` is 0; iterators
  // pass the native name with its terminating zero. Throws std::bad_alloc.
  the_identifier(const char16_t* name, const char* native, std::size_t nativeSize);
  ~the_identifier() override;

  std::unique_ptr<file_identifier> Clone() const noexcept override;

  // Zero-terminated; never null.
  const char16_t* GetName() const noexcept;
  // Null when the identifier was made without native bytes.
  const char* GetNativeName() const noexcept;
  std::size_t GetNativeSize() const noexcept;

  struct Block;

 private:
  struct SharedTag {
    explicit SharedTag() = default;
  };

 public:
  // Another identifier on `block`, whose reference the caller has taken.
  the_identifier(SharedTag, Block* block) noexcept : block_(block) {}

 private:
  Block* block_;
};
