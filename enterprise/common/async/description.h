// What a job says about itself: a source location and a text, put as context on failures.
#pragma once

#include <cstdint>
#include <utility>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Async {

// The location fields are those the Common::Error constructors take, so a description can
// become an error located where the description was made.
struct Description {
  Description(Common::String describedText, Common::LineTag describedTag, const char* describedFile,
              const char* describedFunction, std::uint32_t describedLine)
      : lineTag(describedTag),
        file(describedFile),
        function(describedFunction),
        line(describedLine),
        text(std::move(describedText)) {}

  Common::LineTag lineTag;
  const char* file;
  const char* function;
  std::uint32_t line;
  Common::String text;
};

class DescriptiveEntity : Common::NonCopyable {
 public:
  virtual ~DescriptiveEntity() = default;
  virtual Description Describe() = 0;
};

}  // namespace Async
