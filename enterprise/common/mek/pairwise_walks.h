// Walks over the traits of two units and the items of two arrays, side by side.
#pragma once

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/view.h"

namespace Mek::Util {

// Receives the traits of the walk; answering true ends the whole walk at once.
class UnitTraitsWalker : Common::NonCopyable {
 public:
  virtual ~UnitTraitsWalker() = default;
  virtual bool ProcessPair(const View::Trait& left, const View::Trait& right) = 0;
  virtual bool ProcessLeftOnly(const View::Trait& left) = 0;
  virtual bool ProcessRightOnly(const View::Trait& right) = 0;
};

// Receives the items of the walk; answering true ends the whole walk at once.
class ArrayElementsWalker : Common::NonCopyable {
 public:
  virtual ~ArrayElementsWalker() = default;
  virtual bool ProcessPair(const View::Unit& left, const View::Unit& right) = 0;
  virtual bool ProcessLeftOnly(const View::Unit& left) = 0;
  virtual bool ProcessRightOnly(const View::Unit& right) = 0;
};

// Partners are traits of the same name with equal values (AreUnitsEqual). Every left
// trait, in its set's order, is reported paired with its first partner or left-only;
// then every right trait without a partner on the left, in the right set's order. The
// search for partners is a comparison of its own (trait_value_memo.h).
void WalkTraitsPairwise(const View::Unit& left, const View::Unit& right, UnitTraitsWalker& walker);

// Items at equal indexes in pairs, then the longer array's remaining items alone. The
// sizes are read once; the walker must not change the arrays.
void WalkArraysPairwise(const View::ArrayValue& left, const View::ArrayValue& right,
                        ArrayElementsWalker& walker);

namespace Detail {

// WalkTraitsPairwise as a step of the comparison that is running: the search for partners
// shares its trait-value memo.
void WalkTraitsPairwiseWithinComparison(const View::Unit& left, const View::Unit& right,
                                        UnitTraitsWalker& walker);

}  // namespace Detail
}  // namespace Mek::Util
