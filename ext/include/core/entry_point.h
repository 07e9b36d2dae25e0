// The call site that a command passes with every store request.
#pragma once

#include <boost/shared_array.hpp>
#include <cstdint>
#include <string>

#include "core/common/error.h"

namespace Core {

// Copies share the buffer and have their own file name. The members are destroyed in
// reverse order, so the buffer is released before the file name.
struct EntryPoint {
  Common::LineTag lineTag = 0;
  std::string file;
  std::uint32_t line = 0;
  boost::shared_array<unsigned char> buffer;
  // 0 with an empty buffer.
  std::uint64_t bufferLength = 0;
};

}  // namespace Core
