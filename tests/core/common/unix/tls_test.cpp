// Tests of thread-local slots.
#include "core/common/unix/tls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/core/common/assertion_recorder.h"

namespace Common {
namespace {

// Checks that a slot holds a separate value in each thread, that the callback given to Alloc
// receives the value a finished thread left behind, and that Set, Get and Free refuse an invalid
// index. The callback captures nothing and reports through this atomic, which the first test reads
// only after join().
std::atomic<void*> g_cleanedValue{nullptr};

TEST(Tls, ValuesArePerThreadAndCleanedUpAtThreadEnd) {
  const Tls::Index index = Tls::Alloc([](void* value) { g_cleanedValue = value; });
  ASSERT_NE(index, Tls::OUT_OF_INDEXES);
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(Tls::Get(index), nullptr);
  EXPECT_TRUE(Tls::Set(index, &mine));
  // Starts non-null, so the null check after the join proves that the new thread really read an
  // empty slot.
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
  constexpr char kValidKey[] = "key != Common::Tls::OUT_OF_INDEXES";
  // Three refused calls leave three texts, compared in order, so a missing or an extra report
  // fails here.
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{Testing::AssertionText(kValidKey, "tls_unix", 41),
                                      Testing::AssertionText(kValidKey, "tls_unix", 35),
                                      Testing::AssertionText(kValidKey, "tls_unix", 29)}));
}

}  // namespace
}  // namespace Common
