// Tests of the call-site record of store requests.
#include "ext/include/core/entry_point.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(EntryPointTest, CopyKeepsTheSharedBufferAfterTheFirstIsGone) {
  std::optional<Core::EntryPoint> first =
      Core::EntryPoint{0x4D2A00000000001CULL, "run_update_logic", 28,
                       boost::shared_array<unsigned char>(new unsigned char[3]{7, 8, 9}), 3};
  const Core::EntryPoint copy = *first;
  EXPECT_EQ(copy.buffer.get(), first->buffer.get());
  first.reset();

  EXPECT_EQ(copy.buffer.use_count(), 1);
  EXPECT_EQ(copy.buffer[0], 7);
  EXPECT_EQ(copy.buffer[2], 9);
  EXPECT_EQ(copy.bufferLength, 3U);
  EXPECT_EQ(copy.file, "run_update_logic");
  EXPECT_EQ(copy.line, 28U);
  EXPECT_EQ(copy.lineTag, 0x4D2A00000000001CULL);
}

TEST(EntryPointTest, RequestsOfTheUpdateCommandsCarryNoBuffer) {
  const Core::EntryPoint site{0x10, "create_update_logic", 40};
  EXPECT_EQ(site.buffer.get(), nullptr);
  EXPECT_EQ(site.bufferLength, 0U);
}

}  // namespace
