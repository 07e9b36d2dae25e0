// The fixed values of a command type that its factory answers.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/guid.h"
#include "core/common/string.h"

namespace Vex {

struct FactoryDescriptor {
  Common::Guid Id;
  std::string QueueName;
  std::int32_t Kind;
  // "Business" makes the type a business command; anything else does not.
  Common::String Category;
};

}  // namespace Vex
