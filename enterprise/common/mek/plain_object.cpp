// The base of declared record types, its state and the default error handler.
#define COMMON_SOURCE_NAME "enterprise/common/mek/plain_object"

#include "enterprise/common/mek/plain_object.h"

#include <utility>

#include "core/common/localized_text.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/utils.h"

namespace Mek {
namespace {

// The recorded lines of the error sites are fixed; their line tags follow from them.
constexpr std::uint32_t kPropertyNotFoundLine = 52;
constexpr std::uint32_t kPropertyProcessingLine = 62;
constexpr std::uint32_t kFactoryLine = 245;
constexpr std::uint32_t kBranchLine = 252;
constexpr std::uint32_t kRootLine = 259;
constexpr std::uint32_t kHandlerLine = 266;
constexpr std::uint32_t kDefaultValueLine = 330;

constexpr std::uint32_t kObjectErrorCode = 0xFA0001;
constexpr std::uint32_t kPropertyNotFoundCode = 0xFA000D;

// The default handler: raises every report as a plain Common::Error.
class ThrowingErrorHandler final : public ErrorHandler {
 public:
  constexpr ThrowingErrorHandler() noexcept = default;

  void PropertyNotFound(const Name& name) override {
    const Common::String message =
        Detail::FormatMessage(Common::MessageKey::MekPropertyNotFound, {NameText(name)});
    throw Common::Error(kPropertyNotFoundCode, message.c_str(),
                        ERROR_LOCATION_AT("PropertyNotFound", kPropertyNotFoundLine));
  }
  void PropertyTypeMismatch(const Name& name, std::uint32_t expectedKind,
                            std::uint32_t actualKind) override {
    throw Util::Detail::MakePropertyTypeMismatchError(name, expectedKind, actualKind);
  }
  void PropertyProcessingError(const Name& name, const Common::Error& cause) override {
    const Common::String message =
        Detail::FormatMessage(Common::MessageKey::MekPropertyProcessing, {NameText(name)});
    Common::Error error(kObjectErrorCode, message.c_str(),
                        ERROR_LOCATION_AT("PropertyProcessingError", kPropertyProcessingLine));
    error.AddSubError(cause);
    throw error;
  }
};

constinit ThrowingErrorHandler g_defaultHandler;

[[noreturn]] void ThrowWithoutState(const char* function, std::uint32_t line) {
  throw Detail::MakeTracedError(kObjectErrorCode, Common::MessageKey::MekPlainObjectWithoutState,
                                {}, ERROR_LOCATION_AT(function, line));
}

}  // namespace

ErrorHandler& GetDefaultErrorHandler() noexcept { return g_defaultHandler; }

ObjectState::ObjectState(std::unique_ptr<Construction::Unit> unit,
                         const Construction::UnitFactory* unitFactory, ErrorHandler* errorHandler)
    : root(std::move(unit)),
      branch(root.get()),
      factory(unitFactory),
      handler(errorHandler ? errorHandler : &GetDefaultErrorHandler()) {}

ObjectState::ObjectState(const View::Unit& unit, const Construction::UnitFactory* unitFactory,
                         ErrorHandler* errorHandler)
    : ObjectState(Util::CopyUnit(unit, Util::CheckUnitFactory(unitFactory)), unitFactory,
                  errorHandler) {}

BaseObject::BaseObject() noexcept : handler_(&GetDefaultErrorHandler()) {}

BaseObject::BaseObject(const ObjectState& state) noexcept
    : root_(state.root),
      branch_(state.branch),
      factory_(state.factory),
      handler_(state.handler ? state.handler : &GetDefaultErrorHandler()),
      defaultValue_(state.defaultValue) {}

BaseObject::BaseObject(const BaseObject& other) noexcept
    : PlainObject(),
      Serialization::CategoryHolder(),
      root_(other.root_),
      branch_(other.branch_),
      factory_(other.factory_),
      handler_(other.handler_),
      defaultValue_(other.defaultValue_) {}

BaseObject& BaseObject::operator=(const BaseObject& other) noexcept {
  root_ = other.root_;
  branch_ = other.branch_;
  factory_ = other.factory_;
  handler_ = other.handler_;
  defaultValue_ = other.defaultValue_;
  return *this;
}

BaseObject::~BaseObject() = default;

const Construction::UnitFactory& BaseObject::Factory() const {
  if (!factory_) ThrowWithoutState("Factory", kFactoryLine);
  return *factory_;
}

Construction::Unit& BaseObject::Branch() const {
  if (!branch_) ThrowWithoutState("Branch", kBranchLine);
  return *branch_;
}

const std::shared_ptr<Construction::Unit>& BaseObject::Root() const {
  if (!root_) ThrowWithoutState("Root", kRootLine);
  return root_;
}

ErrorHandler& BaseObject::Handler() const {
  if (!handler_) ThrowWithoutState("Handler", kHandlerLine);
  return *handler_;
}

std::unique_ptr<Construction::Unit> BaseObject::ExportUnit() const {
  const Construction::UnitFactory& factory = Factory();
  return Util::CopyUnit(Branch(), factory);
}

const View::Unit& BaseObject::DefaultValue() const {
  if (!defaultValue_) {
    throw Common::Error(kObjectErrorCode,
                        Common::GetLocalizedText(Common::MessageKey::MekNoDefaultValue),
                        ERROR_LOCATION_AT("DefaultValue", kDefaultValueLine));
  }
  return defaultValue_();
}

void BaseObject::SetDefaultValueFunction(DefaultValueFunction function) noexcept {
  defaultValue_ = function;
}

std::shared_ptr<Construction::Unit> BaseObject::GetSharedBranch() const {
  const std::shared_ptr<Construction::Unit>& root = Root();
  return std::shared_ptr<Construction::Unit>(root, &Branch());
}

void RemoveNilTrait(Construction::Unit& composite, const Name& field) {
  Construction::Property* property = Util::FindProperty(composite, field);
  if (property && Util::HasTrait(property->GetValue(), "Nil")) {
    Util::RemoveTrait(property->GetValue(), "Nil");
  }
}

}  // namespace Mek
