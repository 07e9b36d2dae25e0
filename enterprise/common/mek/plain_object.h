// The base of declared record types: a record lives in a shared unit tree.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/common/non_copyable.h"
#include "enterprise/common/mek/category_holder.h"
#include "enterprise/common/mek/unit_factory.h"

namespace Mek {

// Told what went wrong when a record's accessor reads or writes a field. When it returns,
// the accessor goes on with a fallback value.
class ErrorHandler : Common::NonCopyable {
 public:
  virtual ~ErrorHandler() = default;
  virtual void PropertyNotFound(const Name& name) = 0;
  // Kinds are value-kind codes.
  virtual void PropertyTypeMismatch(const Name& name, std::uint32_t expectedKind,
                                    std::uint32_t actualKind) = 0;
  virtual void PropertyProcessingError(const Name& name, const Common::Error& cause) = 0;
};

// The process-wide default handler: each report raises its error, so a failed field
// access never returns. It has no state and serves every thread.
ErrorHandler& GetDefaultErrorHandler() noexcept;

class PlainObject : Common::NonCopyable {
 public:
  virtual ~PlainObject() = default;
  // A deep copy of the object's own unit, owned by the caller.
  virtual std::unique_ptr<Construction::Unit> ExportUnit() const = 0;
  // The default unit of the object's class.
  virtual const View::Unit& DefaultValue() const = 0;
};

using DefaultValueFunction = const View::Unit& (*)();

// What a record object is made from.
struct ObjectState {
  // Root and branch are the given unit. A null handler means the default one.
  ObjectState(std::unique_ptr<Construction::Unit> unit, const Construction::UnitFactory* factory,
              ErrorHandler* handler = nullptr);
  // The same over a deep copy made by the factory (0xFA0001 when there is none); the
  // caller's unit is not kept.
  ObjectState(const View::Unit& unit, const Construction::UnitFactory* factory,
              ErrorHandler* handler = nullptr);

  std::shared_ptr<Construction::Unit> root;
  Construction::Unit* branch = nullptr;
  const Construction::UnitFactory* factory = nullptr;
  ErrorHandler* handler = nullptr;
  DefaultValueFunction defaultValue = nullptr;
};

// The base of every declared record. Copies share the root, and so the whole tree: a
// change made through one is seen through the other. Not synchronized.
class BaseObject : public PlainObject, public Serialization::CategoryHolder {
 public:
  // No state: every accessor but Handler raises 0xFA0001 until a state is assigned.
  BaseObject() noexcept;
  explicit BaseObject(const ObjectState& state) noexcept;
  BaseObject(const BaseObject& other) noexcept;
  BaseObject& operator=(const BaseObject& other) noexcept;
  ~BaseObject() override;

  // Each raises 0xFA0001 when its part is missing.
  const std::shared_ptr<Construction::Unit>& Root() const;
  Construction::Unit& Branch() const;
  const Construction::UnitFactory& Factory() const;
  ErrorHandler& Handler() const;

  // A deep copy of the branch made with the object's factory.
  std::unique_ptr<Construction::Unit> ExportUnit() const override;
  // Raises 0xFA0001 while no default-value function is set.
  const View::Unit& DefaultValue() const override;
  void SetDefaultValueFunction(DefaultValueFunction function) noexcept;

  // Points at the branch and keeps the root alive, also after the object is gone.
  std::shared_ptr<Construction::Unit> GetSharedBranch() const;

 private:
  std::shared_ptr<Construction::Unit> root_;
  Construction::Unit* branch_ = nullptr;
  const Construction::UnitFactory* factory_ = nullptr;
  ErrorHandler* handler_;
  DefaultValueFunction defaultValue_ = nullptr;
};

// Removes the traits "Nil" from the value of the named property, when it has one; a
// missing property is no error, a unit that is not a composite raises 0xFA000A.
void RemoveNilTrait(Construction::Unit& composite, const Name& field);

}  // namespace Mek
