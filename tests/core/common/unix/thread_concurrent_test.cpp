// Tests of threads that end while they are being waited for, and of per-thread slots.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/common/unix/event.h"
#include "core/common/unix/thread.h"
#include "core/common/unix/tls.h"

namespace Common {
namespace {

struct Work {
  Event* start;
  Tls::Index slot;
  std::int32_t index;
};

// Keeps its own value in the shared slot and answers it, so crossed slots show as wrong codes.
std::int32_t StoreAndAnswer(void* raw) {
  auto* work = static_cast<Work*>(raw);
  work->start->Wait();
  Tls::Set(work->slot, &work->index);
  Sleep(0);
  return *static_cast<std::int32_t*>(Tls::Get(work->slot));
}

TEST(ThreadConcurrency, ThreadsEndingDuringLimitedWaitsAreCollectedOnce) {
  constexpr std::int32_t kThreads = 16;
  Event start(true, false);
  const Tls::Index slot = Tls::Alloc(nullptr);
  ASSERT_NE(slot, Tls::OUT_OF_INDEXES);
  std::vector<std::unique_ptr<Work>> work;
  std::vector<std::unique_ptr<Thread>> threads;
  for (std::int32_t i = 0; i < kThreads; ++i) {
    work.push_back(std::make_unique<Work>(Work{&start, slot, i + 100}));
    threads.push_back(std::make_unique<Thread>(&StoreAndAnswer, work.back().get()));
  }
  start.Set();
  for (std::int32_t i = 0; i < kThreads; ++i) {
    // Short limits race the thread's end; the last wait has time enough for any machine.
    while (!threads[i]->Wait(1)) {
    }
    EXPECT_EQ(threads[i]->GetExitCode(), i + 100);
    EXPECT_EQ(threads[i]->GetHandle(), 0U);
  }
  EXPECT_TRUE(Tls::Free(slot));
}

}  // namespace
}  // namespace Common
