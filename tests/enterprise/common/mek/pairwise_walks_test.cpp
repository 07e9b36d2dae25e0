// Tests of the pairwise walks over traits, arrays and composite properties.
#include "enterprise/common/mek/pairwise_walks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/composite_pair_walk.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

struct DwordLabel {
  std::string label = "?";
  void operator()(const View::ScalarValue<std::uint32_t>& v) { label = std::to_string(v.Get()); }
  template <typename Other>
  void operator()(const Other&) {}
};

// Names a unit for the log: a dword by its number, anything else by "?".
std::string Label(const View::Unit& unit) {
  DwordLabel op;
  View::Detail::UnitVisitorAdaptor<DwordLabel> adaptor(op);
  unit.Accept(adaptor);
  return op.label;
}

template <typename Item>
std::string Label(const Item& item) {
  return std::string(item.GetName().GetText()) + "=" + Label(item.GetValue());
}

// Logs every call as "P l r", "L l" or "R r" and stops at the call numbered `stopAt`.
template <typename Interface, typename Item>
class LoggingWalker final : public Interface {
 public:
  explicit LoggingWalker(std::size_t stopAt = ~std::size_t{0}) : stopAt_(stopAt) {}
  bool ProcessPair(const Item& left, const Item& right) override {
    return Log("P " + Label(left) + " " + Label(right));
  }
  bool ProcessLeftOnly(const Item& left) override { return Log("L " + Label(left)); }
  bool ProcessRightOnly(const Item& right) override { return Log("R " + Label(right)); }

  std::vector<std::string> log;

 private:
  bool Log(std::string entry) {
    log.push_back(std::move(entry));
    return log.size() == stopAt_;
  }
  std::size_t stopAt_;
};

using TraitLog = LoggingWalker<UnitTraitsWalker, View::Trait>;
using ItemLog = LoggingWalker<ArrayElementsWalker, View::Unit>;
using PropertyLog = LoggingWalker<CompositePropertyWalker, View::Property>;

UnitPtr Traits(std::initializer_list<std::pair<const char*, std::uint32_t>> traits) {
  UnitPtr unit = Nil();
  for (const auto& [name, value] : traits)
    unit = WithTrait(std::move(unit), Name(std::string(name)), Dword(value));
  return unit;
}

// Two sides, the call after which the walker stops (0: never) and the expected log.
struct WalkCase {
  UnitPtr left;
  UnitPtr right;
  std::size_t stopAt;
  std::vector<std::string> log;
};

TEST(WalkTraitsPairwiseTest, PartnersNeedEqualValues) {
  const WalkCase cases[] = {
      {Traits({}), Traits({}), 0, {}},
      {Traits({{"A", 1}}), Traits({{"A", 2}}), 0, {"L A=1", "R A=2"}},
      {Traits({{"A", 1}, {"A", 1}}), Traits({{"A", 1}}), 0, {"P A=1 A=1", "P A=1 A=1"}},
      {Traits({{"A", 1}}), Traits({{"A", 1}, {"A", 1}}), 0, {"P A=1 A=1"}},
      {Traits({{"A", 1}, {"B", 2}}),
       Traits({{"A", 1}, {"C", 3}}),
       0,
       {"P A=1 A=1", "L B=2", "R C=3"}},
      {Traits({{"A", 1}, {"B", 2}}), Traits({{"A", 1}, {"C", 3}}), 1, {"P A=1 A=1"}},
      {Traits({{"A", 1}}), Traits({{"B", 1}, {"C", 1}}), 2, {"L A=1", "R B=1"}},
  };
  for (const auto& c : cases) {
    TraitLog walker(c.stopAt);
    WalkTraitsPairwise(*c.left, *c.right, walker);
    EXPECT_EQ(walker.log, c.log);
  }
}

TEST(WalkTraitsPairwiseTest, TraitValuesPairByDeepEquality) {
  const UnitPtr left = WithTrait(Nil(), "A", WithTrait(Dword(1), "x", Nil()));
  const UnitPtr right = WithTrait(Nil(), "A", Dword(1));
  TraitLog walker;
  WalkTraitsPairwise(*left, *right, walker);
  EXPECT_EQ(walker.log, (std::vector<std::string>{"L A=1", "R A=1"}));
}

TEST(WalkArraysPairwiseTest, PairsByIndexThenTheLongerRest) {
  const WalkCase cases[] = {
      {Array(), Array(), 0, {}},
      {Array({Dword(1), Dword(2), Dword(3)}),
       Array({Dword(1), Dword(5)}),
       0,
       {"P 1 1", "P 2 5", "L 3"}},
      {Array(), Array({Dword(7), Dword(8)}), 0, {"R 7", "R 8"}},
      {Array({Dword(1), Dword(2)}), Array({Dword(1), Dword(2)}), 1, {"P 1 1"}},
      {Array(), Array({Dword(7), Dword(8)}), 1, {"R 7"}},
  };
  for (const auto& c : cases) {
    ItemLog walker(c.stopAt);
    WalkArraysPairwise(*ArrayValueOf(*c.left), *ArrayValueOf(*c.right), walker);
    EXPECT_EQ(walker.log, c.log);
  }
}

TEST(WalkCompositePairTest, PairsByNameThenTheRightOnlyNames) {
  const WalkCase cases[] = {
      {Composite(), Composite(), 0, {}},
      {Composite({{"a", Dword(1)}}), Composite(), 0, {"L a=1"}},
      {Composite(), Composite({{"a", Dword(1)}}), 0, {"R a=1"}},
      {Composite({{"a", Dword(1)}, {"b", Dword(2)}}),
       Composite({{"b", Dword(2)}, {"c", Dword(3)}}),
       0,
       {"L a=1", "P b=2 b=2", "R c=3"}},
      // A stop ends the walk: no right-only property follows.
      {Composite({{"a", Dword(1)}, {"b", Dword(2)}}),
       Composite({{"b", Dword(2)}, {"c", Dword(3)}}),
       1,
       {"L a=1"}},
      {Composite({{"a", Dword(1)}, {"b", Dword(2)}}),
       Composite({{"b", Dword(2)}, {"c", Dword(3)}}),
       2,
       {"L a=1", "P b=2 b=2"}},
      {Composite({{"a", Dword(1)}}),
       Composite({{"b", Dword(2)}, {"c", Dword(3)}}),
       2,
       {"L a=1", "R b=2"}},
  };
  for (const auto& c : cases) {
    PropertyLog walker(c.stopAt);
    WalkCompositePair(*CompositeValueOf(*c.left), *CompositeValueOf(*c.right), walker);
    EXPECT_EQ(walker.log, c.log);
  }
}

}  // namespace
}  // namespace Mek::Util
