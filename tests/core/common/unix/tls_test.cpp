// Tests of thread-local slots.
#include "core/common/unix/tls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/core/common/assertion_recorder.h"

namespace Common {
namespace {

std::atomic<void*> g_cleanedValue{nullptr};

TEST(Tls, ValuesArePerThreadAndCleanedUpAtThreadEnd) {
  const Tls::Index index = Tls::Alloc([](void* value) { g_cleanedValue = value; });
  ASSERT_NE(index, Tls::OUT_OF_INDEXES);
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(Tls::Get(index), nullptr);
  EXPECT_TRUE(Tls::Set(index, &mine));
  void* seenByNewThread = &mine;
  std::thread([&] {
    seenByNewThread = Tls::Get(index);
    Tls::Set(index, &theirs);
  }).join();
  EXPECT_EQ(seenByNewThread, nullptr);
  EXPECT_EQ(g_cleanedValue.load(), &theirs);
  EXPECT_EQ(Tls::Get(index), &mine);
  EXPECT_TRUE(Tls::Free(index));
}

TEST(Tls, InvalidSlotIsReportedAndFails) {
  Testing::AssertionRecorder recorder;
  int value = 0;
  EXPECT_FALSE(Tls::Set(Tls::OUT_OF_INDEXES, &value));
  EXPECT_EQ(Tls::Get(Tls::OUT_OF_INDEXES), nullptr);
  EXPECT_FALSE(Tls::Free(Tls::OUT_OF_INDEXES));
  const std::vector<std::string> reports = recorder.Take();
  ASSERT_EQ(reports.size(), 3U);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].rfind("Assertion failed: key != Common::Tls::OUT_OF_INDEXES, file ", 0),
              0U);
    EXPECT_TRUE(reports[i].ends_with(std::string(", line ") + (i == 0   ? "41"
                                                               : i == 1 ? "35"
                                                                        : "29")))
        << reports[i];
  }
}

}  // namespace
}  // namespace Common
