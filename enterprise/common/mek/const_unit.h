// Unit handles: a shared root, a path from it and a unit factory.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/common/error.h"
#include "core/common/string.h"
#include "enterprise/common/mek/unit_factory.h"
#include "enterprise/common/mek/view_unit_factory.h"

// A handle designates a unit by root and path instead of by pointer: taking a child only
// extends the path, and nothing is looked up until the unit is asked for. Handles made
// from one another share one root holder, so when one of them creates or replaces the
// root, all of them see it. Handles are used on one thread at a time.
namespace Mek {

namespace Detail {
class ValueConstraint;

// The root that handles made from one another share: a new root given to one of them is
// the root of all. The holder of mutable handles keeps its root as the unit to edit too;
// both forms are always the same object, so what one handle edits is what all of them read.
struct SharedRoot {
  // Replaces the root in both forms.
  void Set(std::shared_ptr<Construction::Unit> root) noexcept {
    view = root;
    unit = std::move(root);
  }

  std::shared_ptr<const View::Unit> view;
  // Null in holders of read-only handles.
  std::shared_ptr<Construction::Unit> unit;
  // Made for mutable handles: a root given in read-only form is copied (see ResetRoot).
  bool editable = false;
};
}  // namespace Detail

class UnitTraitRef;

class ConstUnit {
 public:
  // A new holder carrying the unit; the factory is the host's.
  explicit ConstUnit(std::shared_ptr<const View::Unit> root);
  // A new holder without root.
  explicit ConstUnit(const Construction::UnitFactory* factory);
  // Shares the handle's holder.
  ConstUnit(const ConstUnit& handle, Common::String path, const Construction::UnitFactory* factory);
  ConstUnit(const ConstUnit&) = default;
  ConstUnit& operator=(const ConstUnit&) = default;
  ~ConstUnit();

  // One step, the name escaped.
  ConstUnit operator[](const Name& name) const;
  // A relative path: appended as it is when it begins with '.' or '^', else after a '.'.
  ConstUnit operator[](const Common::String& relativePath) const;
  // UTF-8: a relative path when it begins with '.' or '^', else one name.
  ConstUnit operator[](const char* name) const;

  // Whether the holder carries a root and the path leads to a unit; errors of the walk
  // (an index past an array, a trait step without its one trait) pass through.
  bool Exists() const;
  // The designated unit; none raises 0xFA0001 naming the path.
  const View::Unit& GetUnit() const;
  // The designated unit, keeping the current root alive; empty when it does not exist.
  std::shared_ptr<const View::Unit> GetShared() const;
  const Construction::UnitFactory* GetFactory() const noexcept { return factory_; }
  const Common::String& GetPath() const noexcept { return path_; }

  // Gives every sharer the new root, and this handle the path. When mutable handles share
  // the root, a root other than the current one is deep-copied with the handle's factory,
  // since they edit it: then every sharer reads and edits that copy.
  void ResetRoot(std::shared_ptr<const View::Unit> root, Common::String path);

 protected:
  using RootHolder = std::shared_ptr<Detail::SharedRoot>;

  ConstUnit(RootHolder root, const Construction::UnitFactory* factory);
  const RootHolder& GetRootHolder() const noexcept { return root_; }
  Common::String ChildPath(const Name& name) const;
  Common::String RelativePath(const Common::String& relativePath) const;
  Common::String RelativePath(const char* name) const;

 private:
  RootHolder root_;
  Common::String path_;
  const Construction::UnitFactory* factory_;
};

class MutableUnit : public ConstUnit {
 public:
  // The tag of the constructor that starts with an empty composite root.
  struct NewComposite {};

  // No root yet.
  explicit MutableUnit(const Construction::UnitFactory* factory = GetViewUnitFactory());
  // An empty composite made by the factory is the root (0xFA0001 without a factory).
  explicit MutableUnit(NewComposite,
                       const Construction::UnitFactory* factory = GetViewUnitFactory());
  // A deep copy of the unit made by the factory is the root.
  explicit MutableUnit(const View::Unit& unit,
                       const Construction::UnitFactory* factory = GetViewUnitFactory());
  // Shares both of the handle's holders.
  MutableUnit(const MutableUnit& handle, Common::String path,
              const Construction::UnitFactory* factory);
  MutableUnit(const MutableUnit&) = default;
  MutableUnit& operator=(const MutableUnit&) = default;
  ~MutableUnit();

  MutableUnit operator[](const Name& name) const;
  MutableUnit operator[](const Common::String& relativePath) const;
  MutableUnit operator[](const char* name) const;

  // The designated unit by the mutable walk; none raises 0xFA0001 naming the path.
  Construction::Unit& GetMutableUnit() const;
  // Empty when the unit does not exist (read-only walk), else it keeps the root alive.
  std::shared_ptr<Construction::Unit> GetShared() const;
  operator std::shared_ptr<const View::Unit>() const { return GetShared(); }

  // At the empty path the unit is taken and becomes the root; elsewhere a deep copy is put
  // at the path, creating the root and the composites on the way, and the caller keeps
  // its unit. Every sharer sees the new root. A put that fails changes nothing.
  void Put(std::unique_ptr<Construction::Unit>& unit);
  void Put(std::unique_ptr<Construction::Unit>&& unit);
  void Put(const View::Unit& unit);

  UnitTraitRef Trait(const Name& name) const;
  // Applies the constraint to this handle; an empty pointer raises 0xFA0001.
  void ApplyConstraint(std::unique_ptr<Detail::ValueConstraint> constraint);

  // Gives every sharer the new root, and this handle the path.
  void ResetRoot(std::shared_ptr<Construction::Unit> root, Common::String path);
};

// One trait, by name, of the unit a MutableUnit designates.
class UnitTraitRef {
 public:
  UnitTraitRef(const UnitTraitRef&) = default;
  UnitTraitRef& operator=(const UnitTraitRef&) = default;
  ~UnitTraitRef();

  // The unit that carries the trait: no root raises EmptyUnitTraitAccess, a path that
  // leads nowhere UnitMissingTraitAccess (both 0xFA0001).
  Construction::Unit& ResolveUnit() const;
  const Construction::UnitFactory* GetFactory() const noexcept { return factory_; }
  // What a trait is added under.
  const Name& GetName() const noexcept { return name_; }
  const Common::String& GetPath() const noexcept { return path_; }

 private:
  friend class MutableUnit;
  UnitTraitRef(std::shared_ptr<Detail::SharedRoot> root, const Construction::UnitFactory* factory,
               Common::String path, Name name);

  std::shared_ptr<Detail::SharedRoot> root_;
  const Construction::UnitFactory* factory_;
  Common::String path_;
  Name name_;
};

inline constexpr std::uint32_t kFailedToConvertErrorCode = 0xFA0018;
inline constexpr std::uint32_t kHandleErrorCode = 0xFA0001;

// The errors of the handles; each carries "TraceLevel" = 1.
// 0xFA0018 "Failed to convert unit at '<path>'", for a typed read through a handle that
// failed; the cause, when given, becomes its sub-error.
Common::Error MakeFailedToConvertError(const Common::String& path);
Common::Error MakeFailedToConvertError(const Common::String& path, const Common::Error& cause);
Common::Error UnitMissingPropertyAccess(const Common::String& path);
Common::Error EmptyUnitTraitAccess(const Name& trait, const Common::String& path);
Common::Error UnitMissingTraitAccess(const Name& trait, const Common::String& path);
Common::Error MatchTraitPatternNullPointer(const Common::String& path);

}  // namespace Mek
