// The identity of one directory entry, as iterators hand it out and directories accept it.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"

class file_identifier : private Common::NonCopyable {
 public:
  virtual ~file_identifier();

  // A new identifier of the same entry, or null when memory ran out.
  virtual std::unique_ptr<file_identifier> Clone() const noexcept = 0;
};
