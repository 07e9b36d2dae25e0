// The reserved-name table is made once while many threads reach for it at the same moment.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "enterprise/common/mek/serialize/mek_deserializer.h"
#include "tests/enterprise/common/mek/memory_builders.h"

namespace Mek::Serialization {
namespace {

using namespace Build;

// Alone in its program, so that the threads below are the first users of the table.
TEST(ElementHandlersConcurrentTest, ThreadsResolvingTheFirstReservedNamesAllReadTheSameItems) {
  constexpr int kThreads = 8;
  const UnitPtr root = Comp(Prop{"numbers", Arr(F().CreateSDword(5), F().CreateSDword(6))});
  std::latch start(kThreads);
  std::vector<std::vector<int>> read(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto reader = CreateDeserializer(root.get(), 0, &F());
      // Entering the root resolves nothing; the next name is each thread's first look-up.
      reader->EnterElement(ElementTag("Root"));
      start.arrive_and_wait();
      reader->EnterElement(ElementTag("numbers")).EnterElement(ElementTag("vector"));
      while (reader->ReadElementTag() == ElementTag("item")) {
        int item = 0;
        reader->Load(ElementTag("item"), item);
        read[t].push_back(item);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<int>& items : read) EXPECT_EQ(items, (std::vector<int>{5, 6}));
}

}  // namespace
}  // namespace Mek::Serialization
