// What a report or a deletion of the object store selects.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_fwd.h"

namespace Zar {

// Either unit may be empty; copies share them. The options are released before the pattern.
struct ViewSpec {
  // Which objects to select.
  std::shared_ptr<const Mek::View::Unit> pattern;
  // How to select them: limit, sorting, counter.
  std::shared_ptr<const Mek::View::Unit> options;
};

}  // namespace Zar
