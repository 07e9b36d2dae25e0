// The maker of the deletion records that the batch deletion registers.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/zar/view_spec.h"

namespace Zar::Operation {

class OperationFactory {
 public:
  // The factory is borrowed and must outlive this object.
  explicit OperationFactory(const Mek::Construction::UnitFactory& factory) noexcept
      : factory_(&factory) {}

  // The unit of a new DeleteByPattern record: a fresh random "ID", a copy of the view's
  // pattern as "Pattern", a copy of its options as "Options" (nil marked "Nil" without
  // options), and on the root one trait "Type" per distinct string "Is" of the pattern, in
  // ascending order. A view without pattern would ask the store to delete everything, so it
  // raises 0xFA000B instead.
  std::shared_ptr<const Mek::View::Unit> Create(const ViewSpec& spec) const;

 private:
  const Mek::Construction::UnitFactory* factory_;
};

}  // namespace Zar::Operation
