// Up to four values kept alive together by one keep-alive record.
#pragma once

#include "enterprise/common/async/action_adaptor.h"

namespace Async::Detail {

// Places left empty hold Async::EmptyData. The values end in reverse order.
template <typename First, typename Second = EmptyData, typename Third = EmptyData,
          typename Fourth = EmptyData>
struct ConsolidatedData {
  First first;
  Second second;
  Third third;
  Fourth fourth;
};

}  // namespace Async::Detail
