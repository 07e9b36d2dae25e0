// The first failure of a walk that goes on after failures.
#pragma once

#include <utility>

#include "core/common/error.h"
#include "core/include/file/file.h"

namespace Detail {

// Keeps the first failure recorded and drops later ones; successes record nothing.
class FirstFailure {
 public:
  void Record(file_object& object) { Record(TakeLastError(object)); }
  void Record(Common::Error error) {
    if (result_.IsSuccess()) result_ = std::move(error);
  }
  Common::Error Take() { return std::move(result_); }

 private:
  Common::Error result_;
};

}  // namespace Detail
