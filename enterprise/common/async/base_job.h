// The base of the framework's jobs: a process-wide job id and a default description.
#pragma once

#include <cstdint>

#include "enterprise/common/async/action.h"

namespace Async {

// Ids come from one counter shared by every derived class, starting at 1. Cancel has no
// default: each job knows how it stops.
class BaseJob : public Job {
 public:
  BaseJob() noexcept;

  std::uint64_t GetId() override { return id_; }
  Description Describe() override;

 private:
  const std::uint64_t id_;
};

}  // namespace Async
