// The factory of in-memory units, and the process-wide instance of it.
#pragma once

#include <memory>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek {
namespace Construction {

// Makes units that live entirely inside this program. It has no state: instances are
// interchangeable, serve any number of threads, and what they make outlives them.
class InMemoryUnitFactory final : public UnitFactory {
 public:
  InMemoryUnitFactory() noexcept = default;

  std::unique_ptr<Unit> CreateNil() const override;
  std::unique_ptr<Unit> CreateBoolean(bool value) const override;
  std::unique_ptr<Unit> CreateByte(std::uint8_t value) const override;
  std::unique_ptr<Unit> CreateSByte(std::int8_t value) const override;
  std::unique_ptr<Unit> CreateWord(std::uint16_t value) const override;
  std::unique_ptr<Unit> CreateSWord(std::int16_t value) const override;
  std::unique_ptr<Unit> CreateDword(std::uint32_t value) const override;
  std::unique_ptr<Unit> CreateSDword(std::int32_t value) const override;
  std::unique_ptr<Unit> CreateQword(std::uint64_t value) const override;
  std::unique_ptr<Unit> CreateSQword(std::int64_t value) const override;
  std::unique_ptr<Unit> CreateDouble(double value) const override;
  std::unique_ptr<Unit> CreateBlob(const Blob& value) const override;
  std::unique_ptr<Unit> CreateGuid(const Common::Guid& value) const override;
  std::unique_ptr<Unit> CreateString(const Common::String& value) const override;
  // An empty error is shared; any other is stored as a copy read back from its binary
  // form, which shares no node with the caller's error.
  std::unique_ptr<Unit> CreateError(const Common::Error& value) const override;
  std::unique_ptr<Unit> CreateArray() const override;
  std::unique_ptr<Unit> CreateComposite() const override;
  // A null value raises 0xFA000B.
  std::unique_ptr<View::Trait> CreateTrait(const Name& name,
                                           std::unique_ptr<Unit> value) const override;
  std::unique_ptr<Property> CreateProperty(const Name& name,
                                           std::unique_ptr<Unit> value) const override;
};

std::unique_ptr<InMemoryUnitFactory> MakeInMemoryUnitFactory();

}  // namespace Construction

// The process-wide in-memory factory, made on the first call and kept until exit.
const Construction::UnitFactory* GetInMemoryUnitFactory();

}  // namespace Mek
