// An in-memory unit factory that records what it makes and can fail at a chosen call.
#include "tests/enterprise/common/mek/recording_factory.h"

#include <utility>

#include "core/common/error.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"

namespace Mek::Test {
namespace {

using UnitPtr = std::unique_ptr<Construction::Unit>;

const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

}  // namespace

void RecordingFactory::Count() const {
  if (calls_++ == failAt_) throw Common::Error(kFailureCode, ERROR_LOCATION);
}

UnitPtr RecordingFactory::Keep(UnitPtr unit) const {
  made_.insert(unit.get());
  return unit;
}

#define MEK_RECORD_CREATION(Create, Type)              \
  UnitPtr RecordingFactory::Create(Type value) const { \
    Count();                                           \
    return Keep(Memory().Create(value));               \
  }
MEK_RECORD_CREATION(CreateBoolean, bool)
MEK_RECORD_CREATION(CreateByte, std::uint8_t)
MEK_RECORD_CREATION(CreateSByte, std::int8_t)
MEK_RECORD_CREATION(CreateWord, std::uint16_t)
MEK_RECORD_CREATION(CreateSWord, std::int16_t)
MEK_RECORD_CREATION(CreateDword, std::uint32_t)
MEK_RECORD_CREATION(CreateSDword, std::int32_t)
MEK_RECORD_CREATION(CreateQword, std::uint64_t)
MEK_RECORD_CREATION(CreateSQword, std::int64_t)
MEK_RECORD_CREATION(CreateDouble, double)
MEK_RECORD_CREATION(CreateBlob, const Blob&)
MEK_RECORD_CREATION(CreateGuid, const Common::Guid&)
MEK_RECORD_CREATION(CreateString, const Common::String&)
MEK_RECORD_CREATION(CreateError, const Common::Error&)
#undef MEK_RECORD_CREATION

UnitPtr RecordingFactory::CreateNil() const {
  Count();
  return Keep(Memory().CreateNil());
}

UnitPtr RecordingFactory::CreateArray() const {
  Count();
  return Keep(Memory().CreateArray());
}

UnitPtr RecordingFactory::CreateComposite() const {
  Count();
  return Keep(Memory().CreateComposite());
}

std::unique_ptr<View::Trait> RecordingFactory::CreateTrait(const Name& name, UnitPtr value) const {
  Count();
  return Memory().CreateTrait(name, std::move(value));
}

std::unique_ptr<Construction::Property> RecordingFactory::CreateProperty(const Name& name,
                                                                         UnitPtr value) const {
  Count();
  return Memory().CreateProperty(name, std::move(value));
}

}  // namespace Mek::Test
