// Walks over the traits of two units and the items of two arrays, side by side.
#include "enterprise/common/mek/pairwise_walks.h"

#include "enterprise/common/mek/trait_value_memo.h"
#include "enterprise/common/mek/unit_equality.h"

namespace Mek::Util {
namespace {

const View::Unit& ItemAt(const View::ArrayValue& array, std::uint64_t index) {
  const View::Unit* item = nullptr;
  auto take = [&](const View::Unit& unit) {
    item = &unit;
    return true;
  };
  auto processor = MakeItemProcessor<const View::Unit>(take);
  array.At(index, processor);
  return *item;
}

}  // namespace

void WalkTraitsPairwise(const View::Unit& left, const View::Unit& right, UnitTraitsWalker& walker) {
  const Detail::TraitValueMemo::Fresh fresh;
  Detail::WalkTraitsPairwiseWithinComparison(left, right, walker);
}

void Detail::WalkTraitsPairwiseWithinComparison(const View::Unit& left, const View::Unit& right,
                                                UnitTraitsWalker& walker) {
  const View::Traits& leftTraits = left.GetTraits();
  const View::Traits& rightTraits = right.GetTraits();
  bool stopped = false;
  auto pairOrLeftOnly = [&](const View::Trait& trait) {
    const View::Trait* partner = Detail::FindEqualTrait(rightTraits, trait);
    stopped = partner ? walker.ProcessPair(trait, *partner) : walker.ProcessLeftOnly(trait);
    return stopped;
  };
  auto leftProcessor = MakeItemProcessor<const View::Trait>(pairOrLeftOnly);
  leftTraits.ForEach(leftProcessor);
  if (stopped) return;

  auto rightOnly = [&](const View::Trait& trait) {
    return !Detail::FindEqualTrait(leftTraits, trait) && walker.ProcessRightOnly(trait);
  };
  auto rightProcessor = MakeItemProcessor<const View::Trait>(rightOnly);
  rightTraits.ForEach(rightProcessor);
}

void WalkArraysPairwise(const View::ArrayValue& left, const View::ArrayValue& right,
                        ArrayElementsWalker& walker) {
  const std::uint64_t leftSize = left.Size();
  const std::uint64_t rightSize = right.Size();
  const std::uint64_t common = leftSize < rightSize ? leftSize : rightSize;
  for (std::uint64_t i = 0; i < common; ++i) {
    if (walker.ProcessPair(ItemAt(left, i), ItemAt(right, i))) return;
  }
  for (std::uint64_t i = common; i < leftSize; ++i) {
    if (walker.ProcessLeftOnly(ItemAt(left, i))) return;
  }
  for (std::uint64_t i = common; i < rightSize; ++i) {
    if (walker.ProcessRightOnly(ItemAt(right, i))) return;
  }
}

}  // namespace Mek::Util
