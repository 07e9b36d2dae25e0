// Names of properties and traits, and the hash that literal names carry.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/common/string.h"

namespace Mek {

// The 64-bit hash of `length` bytes: h ^= (h >> 2) + (h << 6) + 0x9E3779B9 + byte.
constexpr std::uint64_t HashName(const char* bytes, std::size_t length) noexcept {
  std::uint64_t hash = 0;
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= (hash >> 2) + (hash << 6) + 0x9E3779B9ULL + static_cast<unsigned char>(bytes[i]);
  }
  return hash;
}

// The name of a property or trait. A name made from a literal points at the literal and
// carries the hash of its bytes with the terminating NUL, computed while compiling; a name
// made at run time owns a copy of its text and carries hash 0. Names compare and order by
// their text (strcmp) only, so both forms of one text are the same name.
class Name {
 public:
  // The empty run-time name.
  Name() noexcept : Name(std::string()) {}

  // Only a constant is accepted: a name keeps pointing at the array, so one made from a
  // local array would outlive its text. Text known at run time takes the owning form.
  template <std::size_t N>
  consteval Name(const char (&literal)[N])  // NOLINT: literals convert implicitly
      : none_(), text_(literal), hash_(HashName(literal, N)) {
    if (hash_ == 0) throw "a literal name must not hash to 0, the mark of run-time names";
  }
  // A writable array is no literal: its text may change or end before the array does.
  template <std::size_t N>
  Name(char (&)[N]) = delete;

  explicit Name(std::string text) noexcept : storage_(std::move(text)), text_(storage_.c_str()) {}
  // UTF-16 text is kept in UTF-8.
  explicit Name(const Common::String& text);

  Name(const Name& other) : none_(), text_(other.text_), hash_(other.hash_) {
    if (other.OwnsText()) {
      std::construct_at(&storage_, other.storage_);
      text_ = storage_.c_str();
    }
  }
  // Leaves `other` the empty run-time name.
  Name(Name&& other) noexcept : none_(), text_(other.text_), hash_(other.hash_) {
    if (OwnsText()) {
      std::construct_at(&storage_, std::move(other.storage_));
      text_ = storage_.c_str();
      other.storage_.clear();
    } else {
      std::construct_at(&other.storage_);
      other.hash_ = 0;
    }
    other.text_ = other.storage_.c_str();
  }
  Name& operator=(const Name& other) {
    if (this != &other) *this = Name(other);
    return *this;
  }
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      std::destroy_at(this);
      std::construct_at(this, std::move(other));
    }
    return *this;
  }
  constexpr ~Name() {
    if (OwnsText()) std::destroy_at(&storage_);
  }

  // The NUL-terminated text; never null.
  constexpr const char* GetText() const noexcept { return text_; }
  // HashName of a literal's bytes, 0 for a name made at run time.
  constexpr std::uint64_t GetHash() const noexcept { return hash_; }
  // True when the text is the name's own copy rather than a literal.
  constexpr bool OwnsText() const noexcept { return hash_ == 0; }

  friend bool operator==(const Name& a, const Name& b) noexcept {
    return a.text_ == b.text_ || std::strcmp(a.text_, b.text_) == 0;
  }
  friend std::strong_ordering operator<=>(const Name& a, const Name& b) noexcept {
    return std::strcmp(a.text_, b.text_) <=> 0;
  }

 private:
  // The copy of a run-time name's text, alive exactly while the hash is 0. A union: a
  // literal name is a constant, and no constant may hold a string, whose text may point
  // into the string itself.
  union {
    char none_;
    std::string storage_;
  };
  const char* text_;
  std::uint64_t hash_ = 0;
};

// The text of a name in UTF-16, as paths and messages carry it.
Common::String NameText(const Name& name);

}  // namespace Mek
