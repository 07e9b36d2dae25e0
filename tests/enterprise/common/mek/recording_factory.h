// An in-memory unit factory that records what it makes and can fail at a chosen call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Test {

// Every creation (units, traits and properties) counts one call; call number `failAt`
// (from 0) throws Common::Error 0x40006 instead, so a loop over `failAt` fails each
// creation of an operation once.
class RecordingFactory final : public Construction::UnitFactory {
 public:
  static constexpr std::uint32_t kFailureCode = 0x40006;

  explicit RecordingFactory(std::size_t failAt = SIZE_MAX) noexcept : failAt_(failAt) {}

  std::unique_ptr<Construction::Unit> CreateNil() const override;
  std::unique_ptr<Construction::Unit> CreateBoolean(bool value) const override;
  std::unique_ptr<Construction::Unit> CreateByte(std::uint8_t value) const override;
  std::unique_ptr<Construction::Unit> CreateSByte(std::int8_t value) const override;
  std::unique_ptr<Construction::Unit> CreateWord(std::uint16_t value) const override;
  std::unique_ptr<Construction::Unit> CreateSWord(std::int16_t value) const override;
  std::unique_ptr<Construction::Unit> CreateDword(std::uint32_t value) const override;
  std::unique_ptr<Construction::Unit> CreateSDword(std::int32_t value) const override;
  std::unique_ptr<Construction::Unit> CreateQword(std::uint64_t value) const override;
  std::unique_ptr<Construction::Unit> CreateSQword(std::int64_t value) const override;
  std::unique_ptr<Construction::Unit> CreateDouble(double value) const override;
  std::unique_ptr<Construction::Unit> CreateBlob(const Blob& value) const override;
  std::unique_ptr<Construction::Unit> CreateGuid(const Common::Guid& value) const override;
  std::unique_ptr<Construction::Unit> CreateString(const Common::String& value) const override;
  std::unique_ptr<Construction::Unit> CreateError(const Common::Error& value) const override;
  std::unique_ptr<Construction::Unit> CreateArray() const override;
  std::unique_ptr<Construction::Unit> CreateComposite() const override;
  std::unique_ptr<View::Trait> CreateTrait(
      const Name& name, std::unique_ptr<Construction::Unit> value) const override;
  std::unique_ptr<Construction::Property> CreateProperty(
      const Name& name, std::unique_ptr<Construction::Unit> value) const override;

  // Whether this factory made the unit (it may since have been destroyed).
  bool Made(const View::Unit& unit) const { return made_.count(&unit) != 0; }
  std::size_t UnitsMade() const noexcept { return made_.size(); }
  std::size_t Calls() const noexcept { return calls_; }

 private:
  void Count() const;
  std::unique_ptr<Construction::Unit> Keep(std::unique_ptr<Construction::Unit> unit) const;

  std::size_t failAt_;
  mutable std::size_t calls_ = 0;
  mutable std::set<const View::Unit*> made_;
};

}  // namespace Mek::Test
