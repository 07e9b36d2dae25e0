// Tests of the walk of unit trees by layers: the passes, their order and the stops.
#include "enterprise/common/mek/layered_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

namespace Units = ::Mek::Test;
using Texts = std::vector<std::string>;

// Records the text of each unit handed to it and answers true for the unit `stopAt`.
struct Receiver final : ItemProcessor<const View::Unit> {
  explicit Receiver(std::string stop = {}) : stopAt(std::move(stop)) {}
  bool Process(const View::Unit& unit) override {
    seen.push_back(Build::Text(unit));
    return seen.back() == stopAt;
  }
  std::string stopAt;
  Texts seen;
};

Texts Walk(const View::Unit& root, std::string stopAt = {}) {
  Receiver receiver(std::move(stopAt));
  WalkUnitByLayers(root, receiver);
  return receiver.seen;
}

TEST(LayeredWalkTest, OnePassPerDepthUntilNoContainerIsLeft) {
  Units::UnitPtr nested = Units::Composite({{"a", Units::Composite({{"b", Units::Dword(1)}})}});
  EXPECT_EQ(Walk(*nested), (Texts{"composite", "composite", "1"}));

  // Depth first within a layer; traits are never visited; an empty container at the deepest
  // layer costs one more pass that finds nothing.
  Units::UnitPtr mixed =
      Units::WithTrait(Units::Array({Units::Composite({{"x", Units::Dword(3)}}), Units::Dword(1),
                                     Units::Array({Units::Dword(4), Units::Array()})}),
                       "Is", Units::Dword(9));
  EXPECT_EQ(Walk(*mixed), (Texts{"array", "composite", "1", "array", "3", "4", "array"}));

  Units::UnitPtr bare = Units::Dword(7);
  EXPECT_EQ(Walk(*bare), (Texts{"7"}));
  Units::UnitPtr noValue = Units::Array({Units::NoValue()});
  EXPECT_EQ(Walk(*noValue), (Texts{"array", "17"}));
}

TEST(LayeredWalkTest, TrueForAPropertyValueEndsTheWalkForAnItemOnlyItsArray) {
  const struct {
    const char* stopAt;
    Texts seen;
  } cases[] = {
      // Root.
      {"composite", {"composite"}},
      // Property value at depth 1.
      {"1", {"composite", "1"}},
      // Item of the array under "b": the rest of that array is skipped, the pass goes on
      // and so does the next pass.
      {"2", {"composite", "1", "array", "composite", "2", "5", "array", "6"}},
      // Property value at depth 2, inside an array.
      {"5", {"composite", "1", "array", "composite", "2", "3", "5"}},
  };
  for (const auto& c : cases) {
    Units::UnitPtr unit = Units::Composite(
        {{"a", Units::Dword(1)},
         {"b", Units::Array({Units::Dword(2), Units::Dword(3)})},
         {"c",
          Units::Composite({{"d", Units::Dword(5)}, {"e", Units::Array({Units::Dword(6)})}})}});
    EXPECT_EQ(Walk(*unit, c.stopAt), c.seen) << c.stopAt;
  }
}

}  // namespace
}  // namespace Mek
