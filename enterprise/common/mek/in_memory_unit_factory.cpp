// The factory of in-memory units.
#include "enterprise/common/mek/in_memory_unit_factory.h"

#include <cstdint>
#include <utility>

#include "core/common/error_serialization.h"
#include "enterprise/common/mek/array_value_holder.h"
#include "enterprise/common/mek/composite_value_holder.h"
#include "enterprise/common/mek/object.h"
#include "enterprise/common/mek/property_holder.h"
#include "enterprise/common/mek/trait_holder.h"
#include "enterprise/common/mek/value_holders.h"

namespace Mek {
namespace Construction {
namespace {

// Builds units as Object instances around the holder that matches each value kind, and passes
// ownership to the caller. The Create methods go through three small templates that derive the
// holder from the argument's type, while traits and properties wrap a unit already made. Errors
// alone are transformed on the way in. No method keeps anything in the factory, which is why one
// shared instance can serve the whole process.
template <typename Holder, typename... Args>
std::unique_ptr<Unit> Make(Args&&... args) {
  return std::make_unique<Object<Holder>>(std::forward<Args>(args)...);
}

// T is deduced from the caller's parameter, and so decides the kind of the unit: CreateByte passes
// a std::uint8_t and gets a ScalarValueHolder<std::uint8_t>. Changing a parameter's type in a
// Create method would change the kind it makes.
template <typename T>
std::unique_ptr<Unit> MakeScalar(T value) {
  return Make<ScalarValueHolder<T>>(value);
}

// As MakeScalar, but by reference, for the class types: Blob, Guid, String and Error.
template <typename T>
std::unique_ptr<Unit> MakeComplex(const T& value) {
  return Make<ComplexValueHolder<T>>(value);
}

}  // namespace

std::unique_ptr<Unit> InMemoryUnitFactory::CreateNil() const { return Make<NilValueHolder>(); }
std::unique_ptr<Unit> InMemoryUnitFactory::CreateBoolean(bool value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateByte(std::uint8_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateSByte(std::int8_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateWord(std::uint16_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateSWord(std::int16_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateDword(std::uint32_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateSDword(std::int32_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateQword(std::uint64_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateSQword(std::int64_t value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateDouble(double value) const {
  return MakeScalar(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateBlob(const Blob& value) const {
  return MakeComplex(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateGuid(const Common::Guid& value) const {
  return MakeComplex(value);
}
std::unique_ptr<Unit> InMemoryUnitFactory::CreateString(const Common::String& value) const {
  return MakeComplex(value);
}

std::unique_ptr<Unit> InMemoryUnitFactory::CreateError(const Common::Error& value) const {
  // Only the code is compared, so an error with the success code skips the round trip and is
  // stored as given.
  if (value.GetCode() == Common::Success.GetCode()) return MakeComplex(value);
  // The read-back copy holds only data: no node, table or text of the code that made it.
  std::uint32_t length = 0;
  // SerializeError sets length to the size of the buffer it returns. The buffer stays owned by
  // this local until the method returns, so it is still alive while DeserializeError reads it.
  const std::unique_ptr<unsigned char[]> bytes = Common::SerializeError(value, length);
  return Make<ComplexValueHolder<Common::Error>>(Common::DeserializeError(bytes.get(), length));
}

std::unique_ptr<Unit> InMemoryUnitFactory::CreateArray() const { return Make<ArrayValueHolder>(); }
std::unique_ptr<Unit> InMemoryUnitFactory::CreateComposite() const {
  return Make<CompositeValueHolder>();
}

// Takes over the value. There is no null check at this level: the error for a null value comes
// from constructing the holder, here and in CreateProperty.
std::unique_ptr<View::Trait> InMemoryUnitFactory::CreateTrait(const Name& name,
                                                              std::unique_ptr<Unit> value) const {
  return std::make_unique<TraitHolder>(name, std::move(value));
}

std::unique_ptr<Property> InMemoryUnitFactory::CreateProperty(const Name& name,
                                                              std::unique_ptr<Unit> value) const {
  return std::make_unique<PropertyHolder>(name, std::move(value));
}

// Each call makes a separate instance that the caller owns, unlike GetInMemoryUnitFactory, which
// lends out a single one.
std::unique_ptr<InMemoryUnitFactory> MakeInMemoryUnitFactory() {
  return std::make_unique<InMemoryUnitFactory>();
}

}  // namespace Construction

const Construction::UnitFactory* GetInMemoryUnitFactory() {
  // The one-time initialisation of the local makes the first call safe from any thread.
  static const std::unique_ptr<Construction::InMemoryUnitFactory> factory =
      Construction::MakeInMemoryUnitFactory();
  // The pointer is borrowed and the same on every call; callers must not delete it. The factory is
  // destroyed with the other static objects, so destructors that run after that must not use it.
  return factory.get();
}

}  // namespace Mek
