// The walk over the properties of two composites, paired by name.
#include "enterprise/common/mek/composite_pair_walk.h"

namespace Mek::Util {

void WalkCompositePair(const View::CompositeValue& left, const View::CompositeValue& right,
                       CompositePropertyWalker& walker) {
  // Both callbacks of the left pass record the walker's answer here, because ForEach returns
  // nothing and the right pass must not start after a stop.
  bool stopped = false;
  auto pairOrLeftOnly = [&](const View::Property& leftProperty) {
    auto pair = [&](const View::Property& rightProperty) {
      stopped = walker.ProcessPair(leftProperty, rightProperty);
      // Ends the lookup; the walker's own answer travels through stopped instead.
      return true;
    };
    auto pairProcessor = MakeItemProcessor<const View::Property>(pair);
    // Find answers whether the name exists, so on true the pair has already been processed.
    if (!right.Find(leftProperty.GetName(), pairProcessor)) {
      stopped = walker.ProcessLeftOnly(leftProperty);
    }
    return stopped;
  };
  auto leftProcessor = MakeItemProcessor<const View::Property>(pairOrLeftOnly);
  left.ForEach(leftProcessor);
  if (stopped) return;

  auto rightOnly = [&](const View::Property& rightProperty) {
    auto stub = [](const View::Property&) { return true; };
    auto stubProcessor = MakeItemProcessor<const View::Property>(stub);
    // Names the left also has were handed over as pairs in the first pass. For left {a, b} and
    // right {b, c} the walker gets a alone, the pair b, then c alone.
    if (left.Find(rightProperty.GetName(), stubProcessor)) return false;
    return walker.ProcessRightOnly(rightProperty);
  };
  auto rightProcessor = MakeItemProcessor<const View::Property>(rightOnly);
  right.ForEach(rightProcessor);
}

}  // namespace Mek::Util
