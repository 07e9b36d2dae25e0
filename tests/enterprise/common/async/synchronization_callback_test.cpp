/*
 * Callbacks are declared in nested scopes here, so the chain grows with each construction and
 * shrinks with each destruction. Async::Synchronize offers a request to the top of that chain, and
 * the tests compare two counters: requests, kept by the base class, and asked, raised when the
 * override runs. The two differ while a callback is suspended through its level.
 */
#include "enterprise/common/async/synchronization_callback.h"

#include <gtest/gtest.h>

#include "tests/enterprise/common/async/test_actions.h"

namespace {

// Counts the requests it is asked to deal with; deals with them when told to.
class CountingCallback : public Async::ScopedSynchronizationCallback {
 public:
  explicit CountingCallback(bool handles = false) : handles_(handles) {}
  bool Synchronize(void*) override {
    ++asked;
    return handles_;
  }
  int asked = 0;

 private:
  bool handles_;
};

class SynchronizationCallbackTest : public AsyncTest::AssertionsFailTest {};

TEST_F(SynchronizationCallbackTest, ChainRunsInnermostFirstAndStopsAtTheOneThatHandles) {
  Async::Synchronize(nullptr);  // nothing on the chain: nothing happens
  CountingCallback outer;
  {
    CountingCallback inner(true);
    EXPECT_EQ(Async::GetSynchronizationCallbackStorage().Top(), &inner);
    EXPECT_EQ(inner.GetNext(), &outer);
    Async::Synchronize(nullptr);
    EXPECT_EQ(inner.asked, 1);
    EXPECT_EQ(inner.requests.load(), 1);
    EXPECT_EQ(outer.asked, 0);
    EXPECT_EQ(outer.requests.load(), 0);
  }
  EXPECT_EQ(Async::GetSynchronizationCallbackStorage().Top(), &outer);
  Async::Synchronize(nullptr);
  EXPECT_EQ(outer.asked, 1);
}

TEST_F(SynchronizationCallbackTest, SuspendedCallbackReplaysMissedRequestsWhenItResumes) {
  CountingCallback outer;
  // A level of 1 suspends the callback: the next request is counted in requests, but Synchronize
  // is not called, so asked stays 0.
  outer.level = 1;
  Async::Synchronize(nullptr);
  EXPECT_EQ(outer.requests.load(), 1);
  EXPECT_EQ(outer.asked, 0);
  {
    CountingCallback inner;
    EXPECT_EQ(inner.level.load(), 1) << "a callback takes the level of its chain";
    inner.level = 0;
  }
  // The pop gave the outer callback the inner one's level, so it resumed and replayed.
  EXPECT_EQ(outer.level.load(), 0);
  EXPECT_EQ(outer.asked, 1);
  // The replay counts as a request too: one missed plus one replayed makes 2, with asked going
  // from 0 to 1.
  EXPECT_EQ(outer.requests.load(), 2);
}

TEST_F(SynchronizationCallbackTest, SecondNextIsReportedAndReplacesTheLink) {
  CountingCallback first;
  CountingCallback second;
  // Construction already linked second to first, so even a null argument trips the check.
  second.SetNext(nullptr);
  EXPECT_EQ(TakeAssertions(),
            std::vector<std::string>{Common::Testing::AssertionText(
                "Next == 0", "enterprise/common/async/synchronization_callback", 103)});
  EXPECT_EQ(second.GetNext(), nullptr);
  second.SetNext(&first);
}

}  // namespace
