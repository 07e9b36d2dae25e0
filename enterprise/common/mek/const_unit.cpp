// Unit handles: a shared root, a path from it and a unit factory.
#define COMMON_SOURCE_NAME "const_unit"

#include "enterprise/common/mek/const_unit.h"

#include <string>
#include <utility>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/holder_errors.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/path_utils.h"
#include "enterprise/common/mek/value_constraint.h"

namespace Mek {
namespace {

// The recorded lines of the error sites are fixed; their line tags follow from them.
constexpr std::uint32_t kFailedToConvertLine = 71;
constexpr std::uint32_t kEmptyTraitLine = 79;
constexpr std::uint32_t kMissingTraitLine = 84;
constexpr std::uint32_t kMissingPropertyLine = 89;
constexpr std::uint32_t kNullConstraintLine = 134;

// The text must not be null. An empty one is fine: its terminator is read and matches neither
// separator.
bool BeginsWithSeparator(const char16_t* text) { return *text == u'.' || *text == u'^'; }

// Makes a holder with no mutable unit yet. The editable flag is fixed here and later decides
// whether ResetRoot may keep a read-only root as it is or has to copy it.
std::shared_ptr<Detail::SharedRoot> MakeHolder(std::shared_ptr<const View::Unit> root,
                                               bool editable) {
  return std::make_shared<Detail::SharedRoot>(
      Detail::SharedRoot{.view = std::move(root), .unit = nullptr, .editable = editable});
}

}  // namespace

ConstUnit::ConstUnit(std::shared_ptr<const View::Unit> root)
    : root_(MakeHolder(std::move(root), false)), factory_(GetViewUnitFactory()) {}

// Starts without a root: Exists answers false and GetUnit throws until a root is set through this
// handle or one that shares its holder.
ConstUnit::ConstUnit(const Construction::UnitFactory* factory)
    : root_(MakeHolder(nullptr, false)), factory_(factory) {}

ConstUnit::ConstUnit(RootHolder root, const Construction::UnitFactory* factory)
    : root_(std::move(root)), factory_(factory) {}

// Shares the holder and not merely the current root, so a root replaced through one handle is seen
// by every handle stepped from it.
ConstUnit::ConstUnit(const ConstUnit& handle, Common::String path,
                     const Construction::UnitFactory* factory)
    : root_(handle.root_), path_(std::move(path)), factory_(factory) {}

ConstUnit::~ConstUnit() = default;

Common::String ConstUnit::ChildPath(const Name& name) const {
  return Util::MakeChildPath(path_, name);
}

// Joins without resolving anything. From "a", both "b" and ".b" give "a.b", and "^1" gives "a^1";
// from the empty path "b" gives ".b".
Common::String ConstUnit::RelativePath(const Common::String& relativePath) const {
  if (relativePath.empty()) return path_;
  if (BeginsWithSeparator(relativePath.c_str())) return path_ + relativePath;
  return path_ + u'.' + relativePath;
}

Common::String ConstUnit::RelativePath(const char* name) const {
  // A null text is taken as the empty name.
  if (!name) return ChildPath(Name());
  // Only a leading separator makes the text a path. Unlike in the String overload, "a.b" is taken
  // here as one name, while ".a.b" is appended as a path.
  if (*name == '.' || *name == '^') return RelativePath(Common::StringFromUtf8(name));
  return ChildPath(Name(std::string(name)));
}

// Stepping only extends the path. A child that does not exist is noticed when the unit is asked
// for, not here.
ConstUnit ConstUnit::operator[](const Name& name) const {
  return ConstUnit(*this, ChildPath(name), factory_);
}

ConstUnit ConstUnit::operator[](const Common::String& relativePath) const {
  return ConstUnit(*this, RelativePath(relativePath), factory_);
}

ConstUnit ConstUnit::operator[](const char* name) const {
  return ConstUnit(*this, RelativePath(name), factory_);
}

bool ConstUnit::Exists() const {
  // The path is resolved anew on each call, so the answer follows changes of the shared root and
  // of the tree.
  return root_->view && Util::FindUnitByPath(path_, root_->view.get()) != nullptr;
}

const View::Unit& ConstUnit::GetUnit() const {
  const View::Unit* unit = root_->view ? Util::FindUnitByPath(path_, root_->view.get()) : nullptr;
  if (!unit) throw UnitMissingPropertyAccess(path_);
  return *unit;
}

std::shared_ptr<const View::Unit> ConstUnit::GetShared() const {
  if (!Exists()) return nullptr;
  // The aliasing constructor gives a pointer to the inner unit that shares ownership of the root,
  // so the whole tree stays alive even after the handles move to another root. A missing unit
  // gives null here, where GetUnit throws.
  return std::shared_ptr<const View::Unit>(root_->view, &GetUnit());
}

void ConstUnit::ResetRoot(std::shared_ptr<const View::Unit> root, Common::String path) {
  Detail::SharedRoot& shared = *root_;
  if (!shared.editable) {
    // Handles on a read-only holder never edit, so the given root is shared without a copy.
    shared.view = std::move(root);
  } else if (root != shared.view) {
    // A unit given read-only cannot be edited in place, and the mutable sharers must edit
    // the unit that all of them read: they share a copy. The holder changes only once the
    // copy is made.
    std::shared_ptr<Construction::Unit> copy;
    // A null root empties the holder and needs no factory; the factory is checked only when there
    // is something to copy.
    if (root) copy = Util::CopyUnit(*root, Util::CheckUnitFactory(factory_));
    shared.Set(std::move(copy));
  }
  // Comes last, so that a failed copy leaves the handle with its old path as well as its old root.
  path_ = std::move(path);
}

MutableUnit::MutableUnit(const Construction::UnitFactory* factory)
    : ConstUnit(MakeHolder(nullptr, true), factory) {}

MutableUnit::MutableUnit(NewComposite, const Construction::UnitFactory* factory)
    : MutableUnit(factory) {
  // The delegated constructor has already made the editable holder that ResetRoot writes to.
  ResetRoot(Util::CheckUnitFactory(factory).CreateComposite(), Common::String());
}

MutableUnit::MutableUnit(const View::Unit& unit, const Construction::UnitFactory* factory)
    : MutableUnit(factory) {
  // The handle works on a copy, so edits through it do not reach the given unit.
  ResetRoot(Util::CopyUnit(unit, Util::CheckUnitFactory(factory)), Common::String());
}

MutableUnit::MutableUnit(const MutableUnit& handle, Common::String path,
                         const Construction::UnitFactory* factory)
    : ConstUnit(handle, std::move(path), factory) {}

MutableUnit::~MutableUnit() = default;

// Const applies to the handle, not to the tree: a const MutableUnit still gives handles that can
// edit.
MutableUnit MutableUnit::operator[](const Name& name) const {
  return MutableUnit(*this, ChildPath(name), GetFactory());
}

MutableUnit MutableUnit::operator[](const Common::String& relativePath) const {
  return MutableUnit(*this, RelativePath(relativePath), GetFactory());
}

MutableUnit MutableUnit::operator[](const char* name) const {
  return MutableUnit(*this, RelativePath(name), GetFactory());
}

Construction::Unit& MutableUnit::GetMutableUnit() const {
  const std::shared_ptr<Construction::Unit>& root = GetRootHolder()->unit;
  // Searches the holder's mutable unit, not its read-only view; an empty root and a path that
  // leads nowhere end in the same error.
  Construction::Unit* unit = root ? Util::FindMutableUnitByPath(GetPath(), root.get()) : nullptr;
  if (!unit) throw UnitMissingPropertyAccess(GetPath());
  return *unit;
}

std::shared_ptr<Construction::Unit> MutableUnit::GetShared() const {
  if (!Exists()) return nullptr;
  // Exists looks at the holder's view while the result comes from its mutable unit, so both must
  // designate the same tree. Ownership is shared with the root, as in the base.
  return std::shared_ptr<Construction::Unit>(GetRootHolder()->unit, &GetMutableUnit());
}

void MutableUnit::Put(std::unique_ptr<Construction::Unit>& unit) {
  // At the root the unit itself is adopted and the caller's pointer becomes null. A null pointer
  // is accepted here and empties the root.
  if (GetPath().empty()) {
    ResetRoot(std::shared_ptr<Construction::Unit>(std::move(unit)), Common::String());
    return;
  }
  if (!unit) Detail::ThrowNullValueError(ERROR_LOCATION);
  // Below the root the content is copied into place, and the caller's pointer keeps its unit.
  Put(static_cast<const View::Unit&>(*unit));
}

// The named parameter is an lvalue, so this calls the overload above and not itself.
void MutableUnit::Put(std::unique_ptr<Construction::Unit>&& unit) { Put(unit); }

void MutableUnit::Put(const View::Unit& unit) {
  const Construction::UnitFactory& factory = Util::CheckUnitFactory(GetFactory());
  if (GetPath().empty()) {
    // The copy is finished before the old root is released, so the unit may be part of the tree
    // being replaced.
    ResetRoot(Util::CopyUnit(unit, factory), Common::String());
    return;
  }
  // The holders change only after the put succeeded.
  std::shared_ptr<Construction::Unit> root =
      Util::PutUnitInLocation(GetRootHolder()->unit, unit, GetPath(), factory);
  Common::String path = GetPath();
  // The handle keeps its path and only the root changes, which the other handles on this holder
  // see too.
  ResetRoot(std::move(root), std::move(path));
}

// Nothing is looked up yet: the trait reference keeps the holder and the path, and ResolveUnit
// searches when it is needed.
UnitTraitRef MutableUnit::Trait(const Name& name) const {
  return UnitTraitRef(GetRootHolder(), GetFactory(), GetPath(), name);
}

void MutableUnit::ApplyConstraint(std::unique_ptr<Detail::ValueConstraint> constraint) {
  if (!constraint) throw MatchTraitPatternNullPointer(GetPath());
  // The constraint receives the handle, not the unit, and is destroyed when this call returns.
  constraint->Apply(*this);
}

void MutableUnit::ResetRoot(std::shared_ptr<Construction::Unit> root, Common::String path) {
  // Has to precede the base call. With the order reversed, the base would meet an unknown root in
  // an editable holder and copy the whole tree instead of adopting it.
  GetRootHolder()->Set(root);
  // The holder has this root already: the base only takes the path.
  ConstUnit::ResetRoot(std::move(root), std::move(path));
}

UnitTraitRef::UnitTraitRef(std::shared_ptr<Detail::SharedRoot> root,
                           const Construction::UnitFactory* factory, Common::String path, Name name)
    : root_(std::move(root)), factory_(factory), path_(std::move(path)), name_(std::move(name)) {}

UnitTraitRef::~UnitTraitRef() = default;

Construction::Unit& UnitTraitRef::ResolveUnit() const {
  // Having no root at all is reported apart from a path that leads nowhere in an existing tree.
  if (!root_->unit) throw EmptyUnitTraitAccess(name_, path_);
  Construction::Unit* unit = Util::FindMutableUnitByPath(path_, root_->unit.get());
  if (!unit) throw UnitMissingTraitAccess(name_, path_);
  return *unit;
}

Common::Error MakeFailedToConvertError(const Common::String& path) {
  // For the path ".a.b" the text reads "Failed to convert unit at '.a.b'".
  const Common::String message =
      Common::SubstituteArgs(Common::String(u"Failed to convert unit at '{0}'"), {path});
  return Detail::MakeTracedError(
      kFailedToConvertErrorCode, message,
      ERROR_LOCATION_AT("MakeFailedToConvertError", kFailedToConvertLine));
}

Common::Error MakeFailedToConvertError(const Common::String& path, const Common::Error& cause) {
  Common::Error error = MakeFailedToConvertError(path);
  // The cause hangs below the conversion error, whose code and message stay at the head.
  error.AddSubError(cause);
  return error;
}

// Returns the error for the caller to throw. The recorded place is this function, so failures of
// GetUnit and GetMutableUnit carry the same location and differ only by path.
Common::Error UnitMissingPropertyAccess(const Common::String& path) {
  return Detail::MakeTracedError(
      kHandleErrorCode, Common::MessageKey::MekHandleUnitMissing, {path},
      ERROR_LOCATION_AT("UnitMissingPropertyAccess", kMissingPropertyLine));
}

Common::Error EmptyUnitTraitAccess(const Name& trait, const Common::String& path) {
  return Detail::MakeTracedError(kHandleErrorCode, Common::MessageKey::MekHandleTraitWithoutRoot,
                                 {NameText(trait), path},
                                 ERROR_LOCATION_AT("EmptyUnitTraitAccess", kEmptyTraitLine));
}

Common::Error UnitMissingTraitAccess(const Name& trait, const Common::String& path) {
  return Detail::MakeTracedError(kHandleErrorCode, Common::MessageKey::MekHandleTraitUnitMissing,
                                 {NameText(trait), path},
                                 ERROR_LOCATION_AT("UnitMissingTraitAccess", kMissingTraitLine));
}

Common::Error MatchTraitPatternNullPointer(const Common::String& path) {
  return Detail::MakeTracedError(
      kHandleErrorCode, Common::MessageKey::MekHandleNullConstraint, {path},
      ERROR_LOCATION_AT("MatchTraitPatternNullPointer", kNullConstraintLine));
}

}  // namespace Mek
