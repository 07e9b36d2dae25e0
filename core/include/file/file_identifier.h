// The identity of one directory entry, as iterators hand it out and directories accept it.
#pragma once

#include <memory>

class file_identifier {
 public:
  file_identifier() = default;
  file_identifier(const file_identifier&) = delete;
  file_identifier& operator=(const file_identifier&) = delete;
  virtual ~file_identifier();

  // A new identifier of the same entry, or null when memory ran out.
  virtual std::unique_ptr<file_identifier> Clone() const noexcept = 0;
};
