// The walk over the properties of two composites, paired by name.
#pragma once

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/view.h"

namespace Mek::Util {

// Receives the properties of the walk; answering true ends the whole walk at once.
class CompositePropertyWalker : Common::NonCopyable {
 public:
  virtual ~CompositePropertyWalker() = default;
  virtual bool ProcessPair(const View::Property& left, const View::Property& right) = 0;
  virtual bool ProcessLeftOnly(const View::Property& left) = 0;
  virtual bool ProcessRightOnly(const View::Property& right) = 0;
};

// Every left property in the left composite's order, paired with the right property of
// its name or alone; then the right properties whose name the left lacks, in the right
// composite's order. Allocates nothing.
void WalkCompositePair(const View::CompositeValue& left, const View::CompositeValue& right,
                       CompositePropertyWalker& walker);

}  // namespace Mek::Util
