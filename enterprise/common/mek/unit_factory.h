// The interface that makes new units, traits and properties of one implementation.
#pragma once

#include <cstdint>
#include <memory>

#include "enterprise/common/mek/construction.h"

namespace Mek::Construction {

// Creation slots follow the kind order (slot = kind code + 2). Every new unit has an empty
// trait set; complex values are stored as copies. The caller owns what is made.
class UnitFactory : Common::NonCopyable {
 public:
  virtual ~UnitFactory() = default;
  virtual std::unique_ptr<Unit> CreateNil() const = 0;
  virtual std::unique_ptr<Unit> CreateBoolean(bool value) const = 0;
  virtual std::unique_ptr<Unit> CreateByte(std::uint8_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateSByte(std::int8_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateWord(std::uint16_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateSWord(std::int16_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateDword(std::uint32_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateSDword(std::int32_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateQword(std::uint64_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateSQword(std::int64_t value) const = 0;
  virtual std::unique_ptr<Unit> CreateDouble(double value) const = 0;
  virtual std::unique_ptr<Unit> CreateBlob(const Blob& value) const = 0;
  virtual std::unique_ptr<Unit> CreateGuid(const Common::Guid& value) const = 0;
  virtual std::unique_ptr<Unit> CreateString(const Common::String& value) const = 0;
  // The unit holds an independent copy of the error's chain.
  virtual std::unique_ptr<Unit> CreateError(const Common::Error& value) const = 0;
  virtual std::unique_ptr<Unit> CreateArray() const = 0;
  virtual std::unique_ptr<Unit> CreateComposite() const = 0;
  // Both take the value over.
  virtual std::unique_ptr<View::Trait> CreateTrait(const Name& name,
                                                   std::unique_ptr<Unit> value) const = 0;
  virtual std::unique_ptr<Property> CreateProperty(const Name& name,
                                                   std::unique_ptr<Unit> value) const = 0;
};

}  // namespace Mek::Construction
