// Concurrency tests of the identifiers: clones used and destroyed on other threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/file/unix/the_identifier.h"

namespace {

// Eight clones of one identifier move to threads that clone them again 1000 times and then drop
// them, while the main thread drops the original. The name must stay readable whichever owner goes
// first or last.
TEST(TheIdentifierConcurrentTest, ClonesLiveAndDieOnManyThreads) {
  auto original = std::make_unique<the_identifier>(u"entry", "entry", 6);
  std::vector<std::unique_ptr<file_identifier>> clones;
  for (int i = 0; i < 8; ++i) clones.push_back(original->Clone());
  std::vector<std::thread> threads;
  for (auto& clone : clones) {
    threads.emplace_back([id = std::move(clone)]() mutable {
      for (int round = 0; round < 1000; ++round) {
        std::unique_ptr<file_identifier> copy = id->Clone();
        ASSERT_EQ(std::u16string(dynamic_cast<the_identifier&>(*copy).GetName()), u"entry");
      }
      id.reset();
    });
  }
  // Dropped before the joins, so it can coincide with the cloning.
  original.reset();
  for (auto& thread : threads) thread.join();
}

}  // namespace
