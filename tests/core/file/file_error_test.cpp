// Tests of the file error codes' own messages.
#include "core/include/file/file_error.h"

#include <gtest/gtest.h>

#include "core/common/string.h"

namespace {

// The codes that the signature check and the child's input raise outside the file layer;
// a missing case in the code-to-key switch would give them the text of a read failure.
TEST(FileErrorTest, CodesRaisedOutsideTheFileLayerCarryTheirOwnMessages) {
  struct Case {
    FileErrorCode code;
    std::uint32_t value;
    const char16_t* message;
  };
  const Case cases[] = {
      {FileErrorCode::KeyUnusable, 0x4001F, u"The key cannot be used."},
      {FileErrorCode::PipeClosed, 0x40027, u"The reading end of the pipe is closed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Common::Error error = MakeFileError(c.code, ERROR_LOCATION);
    EXPECT_EQ(error.GetCode(), c.value);
    EXPECT_EQ(error.GetMessage(), Common::String(c.message));
  }
}

}  // namespace
