// The reading interface over plain-object units: typed values, and whole units.
#pragma once

#include <memory>

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/serialize/deserializer.h"
#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Serialization {

using ::Serialization::ElementTag;

// Operations after those of the base, in their slot order. The three LoadUnit overloads
// behave alike and differ only in the layer the caller's pointer holds: it receives a deep
// copy of the element's unit, made through GetUnitFactory, or null for a unit marked
// "IsEmpty"; the unit it held before is destroyed.
class MekAwareDeserializer : public ::Serialization::Deserializer, public Common::NonCopyable {
 public:
  virtual MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                         std::unique_ptr<View::Unit>& target) = 0;
  virtual MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                         std::unique_ptr<Modification::Unit>& target) = 0;
  virtual MekAwareDeserializer& LoadUnit(const ElementTag& tag,
                                         std::unique_ptr<Construction::Unit>& target) = 0;
  virtual const Construction::UnitFactory* GetUnitFactory() const = 0;
};

}  // namespace Mek::Serialization
