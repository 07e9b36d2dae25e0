// The private copy of an object that the host reports.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Zar {

// A deep copy made by `factory`. The host's object is bounded in depth first, as the copy
// recurses once per level: one nested more than the model's limit raises Mek::ModuleError
// 0xFA0021. What the copy throws passes on.
std::unique_ptr<Mek::Construction::Unit> CopyReportedObject(
    const Mek::View::Unit& object, const Mek::Construction::UnitFactory& factory);

}  // namespace Zar
