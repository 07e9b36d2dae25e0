// Tests of lookups on one composite from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

TEST(CompositeValueHolderAcrossThreads, ConcurrentLookupsOnOneUnitFindEveryName) {
  const Construction::UnitFactory& factory = *GetInMemoryUnitFactory();
  Build::UnitPtr unit = factory.CreateComposite();
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) {
    names.push_back("name" + std::to_string(i));
    Build::SetProperty(factory, *unit, Name(names.back()), factory.CreateDword(i));
  }
  // Every thread reads through this one const reference. The sets are finished before the first
  // thread starts, and `unit` outlives the joins.
  const View::CompositeValue& composite = Build::CompositeOf(std::as_const(*unit));

  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; what is captured
    // by reference lives until the joins. The processor is each thread's own.
    threads.emplace_back([&, t] {
      auto ignore = [](const View::Property&) { return false; };
      auto processor = MakeItemProcessor<const View::Property>(ignore);
      // Each thread walks the names in another order, so the threads' guesses collide.
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
          // The step 2t+1 is odd, so it shares no factor with 64 and each round visits every name
          // exactly once. With t = 1, i = 22 gives 66 % 64 = 2.
          const std::string& name = names[(i * (2 * t + 1)) % names.size()];
          if (!composite.Find(Name(name), processor)) ++misses;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace Mek
