// A unit factory that hands every creation to another one and fails at a chosen creation.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Test {

inline constexpr std::uint32_t kInjectedFailureCode = 0xFA7E57;

// What the failing creation throws.
enum class InjectedFailure { kModuleError, kOutOfMemory, kStdException };

// The creation numbered `failAt` (counting every Create call from 1) throws
// Mek::ModuleError kInjectedFailureCode, std::bad_alloc or a std::runtime_error "injected";
// 0 never fails.
class FailingUnitFactory final : public Construction::UnitFactory {
 public:
  FailingUnitFactory(const Construction::UnitFactory& inner, std::uint32_t failAt,
                     InjectedFailure failure = InjectedFailure::kModuleError) noexcept
      : inner_(inner), failAt_(failAt), failure_(failure) {}

  std::uint32_t Calls() const noexcept { return calls_; }

#define MEK_FAILING_CREATE(Function, Parameter, Argument)                  \
  std::unique_ptr<Construction::Unit> Function(Parameter) const override { \
    Count();                                                               \
    return inner_.Function(Argument);                                      \
  }
  MEK_FAILING_CREATE(CreateNil, , )
  MEK_FAILING_CREATE(CreateBoolean, bool value, value)
  MEK_FAILING_CREATE(CreateByte, std::uint8_t value, value)
  MEK_FAILING_CREATE(CreateSByte, std::int8_t value, value)
  MEK_FAILING_CREATE(CreateWord, std::uint16_t value, value)
  MEK_FAILING_CREATE(CreateSWord, std::int16_t value, value)
  MEK_FAILING_CREATE(CreateDword, std::uint32_t value, value)
  MEK_FAILING_CREATE(CreateSDword, std::int32_t value, value)
  MEK_FAILING_CREATE(CreateQword, std::uint64_t value, value)
  MEK_FAILING_CREATE(CreateSQword, std::int64_t value, value)
  MEK_FAILING_CREATE(CreateDouble, double value, value)
  MEK_FAILING_CREATE(CreateBlob, const Blob& value, value)
  MEK_FAILING_CREATE(CreateGuid, const Common::Guid& value, value)
  MEK_FAILING_CREATE(CreateString, const Common::String& value, value)
  MEK_FAILING_CREATE(CreateError, const Common::Error& value, value)
  MEK_FAILING_CREATE(CreateArray, , )
  MEK_FAILING_CREATE(CreateComposite, , )
#undef MEK_FAILING_CREATE

  std::unique_ptr<View::Trait> CreateTrait(
      const Name& name, std::unique_ptr<Construction::Unit> value) const override {
    Count();
    return inner_.CreateTrait(name, std::move(value));
  }
  std::unique_ptr<Construction::Property> CreateProperty(
      const Name& name, std::unique_ptr<Construction::Unit> value) const override {
    Count();
    return inner_.CreateProperty(name, std::move(value));
  }

 private:
  void Count() const {
    if (++calls_ != failAt_) return;
    switch (failure_) {
      case InjectedFailure::kModuleError:
        throw ModuleError(Common::Error(kInjectedFailureCode, "injected", 0, "test", "Create", 0));
      case InjectedFailure::kOutOfMemory:
        throw std::bad_alloc();
      case InjectedFailure::kStdException:
        throw std::runtime_error("injected");
    }
  }

  const Construction::UnitFactory& inner_;
  const std::uint32_t failAt_;
  const InjectedFailure failure_;
  mutable std::uint32_t calls_ = 0;
};

}  // namespace Mek::Test
