// Dotted paths to units inside a tree: forming, reading, splitting, removing and putting.
#define COMMON_SOURCE_NAME "path_utils"

#include "enterprise/common/mek/path_utils.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Util {
namespace {

// The recorded lines of the error sites are fixed; their line tags follow from them.
constexpr std::uint32_t kBranchMissingLine = 332;
constexpr std::uint32_t kTrailingSeparatorLine = 445;
constexpr std::uint32_t kNoLeadingSeparatorLine = 463;
constexpr std::uint32_t kOnlySeparatorLine = 465;
constexpr std::uint32_t kNonCompositeLine = 734;

constexpr char16_t kPropertySeparator = u'.';
constexpr char16_t kTraitSeparator = u'^';
constexpr std::u16string_view kEscapedProperty = u"&d;";
constexpr std::u16string_view kEscapedTrait = u"&r;";

bool IsSeparator(char16_t c) { return c == kPropertySeparator || c == kTraitSeparator; }

// Replaces every match, searching on after the inserted text.
void ReplaceAll(Common::String& text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != Common::String::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

Name StepName(Common::String text) {
  UnescapePathElement(text);
  return Name(text);
}

// The end of the step that starts at `start`: the next separator after its first
// character that is not doubled, or the end of the path.
std::size_t FindStepEnd(const Common::String& path, std::size_t start) {
  std::size_t at = start + 1;
  while (at < path.size()) {
    if (!IsSeparator(path[at])) {
      ++at;
    } else if (at + 1 < path.size() && path[at + 1] == path[at]) {
      at += 2;
    } else {
      break;
    }
  }
  return at;
}

const View::Unit* ResolveStep(const View::Unit& unit, const Name& name, const Common::String& text,
                              bool trait) {
  if (trait) return &GetUniqueTraitByName(unit, name);
  if (IsArray(unit)) {
    // The whole 64-bit number is the index: nothing wraps onto a small index.
    std::uint64_t index = 0;
    return Common::ParseUnsigned(index, text, 10) ? GetArrayItem(unit, index) : nullptr;
  }
  if (IsComposite(unit)) {
    const View::Property* property = FindProperty(unit, name);
    return property ? &property->GetValue() : nullptr;
  }
  return nullptr;
}

Construction::Unit* ResolveStep(Construction::Unit& unit, const Name& name,
                                const Common::String& text, bool /*trait*/) {
  if (IsArray(unit)) {
    std::uint64_t index = 0;
    return Common::ParseUnsigned(index, text, 10) ? GetMutableArrayItem(unit, index) : nullptr;
  }
  if (IsComposite(unit)) {
    Construction::Property* property = FindProperty(unit, name);
    return property ? &property->GetValue() : nullptr;
  }
  return nullptr;
}

// The reading walk; only the read-only one knows trait steps.
template <typename Unit, bool kReadsTraits>
Unit* FindByPath(const Common::String& path, Unit* unit) {
  std::size_t at = 0;
  while (unit && at < path.size()) {
    bool trait = false;
    if (IsSeparator(path[at])) {
      trait = kReadsTraits && path[at] == kTraitSeparator;
      ++at;
    }
    if (at == path.size()) break;
    const std::size_t end = FindStepEnd(path, at);
    Common::String text = path.substr(at, end - at);
    UnescapePathElement(text);
    unit = ResolveStep(*unit, Name(text), text, trait);
    at = end;
  }
  return unit;
}

// Walks the steps of a put. Checking, it only follows what exists and raises what the put
// would raise; applying, it creates the missing composites. The last step stays pending.
class PutUnitInLocationEx final : public PathWalker {
 public:
  PutUnitInLocationEx(Construction::Unit* root, const Construction::UnitFactory& factory,
                      const Common::String& path, bool apply)
      : factory_(factory), path_(path), current_(root), apply_(apply) {}

  void OnProperty(const Name& step) override {
    if (pending_.GetText()[0] != '\0' && current_) Enter(step);
    pending_ = step;
  }
  void OnTrait(const Name&) override {}
  void OnEmptyPath() override {}

  // Null while checking below a composite that the put would create.
  Construction::Unit* Current() const noexcept { return current_; }
  const Name& Pending() const noexcept { return pending_; }

 private:
  void Enter(const Name& step) {
    Construction::Property* property = FindProperty(*current_, pending_);
    if (!property && apply_) {
      AddProperty(*current_, pending_, factory_.CreateComposite(), factory_);
      property = &GetExistingProperty(*current_, pending_);
    }
    current_ = property ? &property->GetValue() : nullptr;
    if (current_ && !IsComposite(*current_)) ThrowNonComposite(step);
  }

  [[noreturn]] void ThrowNonComposite(const Name& step) const {
    const Common::String detail = Common::SubstituteArgs(
        Common::String(u"Path {0} contains non composite unit '{1}'"), {path_, NameText(step)});
    const Common::String message =
        Mek::Detail::FormatMessage(Common::MessageKey::MekPutNonComposite, {detail});
    throw Common::Error(kPathErrorCode, message.c_str(),
                        ERROR_LOCATION_AT("OnProperty", kNonCompositeLine));
  }

  const Construction::UnitFactory& factory_;
  const Common::String& path_;
  Construction::Unit* current_;
  Name pending_;
  const bool apply_;
};

// Raises what RemoveUnitByPath would raise, changing nothing.
void CheckRemoval(Construction::Unit& root, const Common::String& path) {
  if (!FindMutableUnitByPath(path, &root)) return;
  Common::String parentPath = path;
  if (SplitLastPathElement(parentPath).GetText()[0] == '\0') return;
  const Construction::Unit& parent =
      CheckBranchValidity(FindMutableUnitByPath(parentPath, &root), parentPath);
  const ValueKind kind = GetValueTypeIndex(parent);
  if (kind != kComposite) throw Detail::MakeTypeMismatchError(kComposite, kind);
}

}  // namespace

Common::String EscapePathElement(const Common::String& text) {
  Common::String escaped = text;
  ReplaceAll(escaped, u".", kEscapedProperty);
  ReplaceAll(escaped, u"^", kEscapedTrait);
  return escaped;
}

void UnescapePathElement(Common::String& text) {
  ReplaceAll(text, kEscapedProperty, u".");
  ReplaceAll(text, kEscapedTrait, u"^");
}

Common::String MakePathElement(const Name& name) {
  Common::String element;
  AppendPathElement(element, name);
  return element;
}

void AppendPathElement(Common::String& path, const Name& name) {
  path += kPropertySeparator;
  path += EscapePathElement(NameText(name));
}

Common::String MakeChildPath(const Common::String& path, const Name& name) {
  Common::String child = path;
  AppendPathElement(child, name);
  return child;
}

const View::Unit* FindUnitByPath(const Common::String& path, const View::Unit* unit) {
  return FindByPath<const View::Unit, true>(path, unit);
}

Construction::Unit* FindMutableUnitByPath(const Common::String& path, Construction::Unit* unit) {
  return FindByPath<Construction::Unit, false>(path, unit);
}

Name SplitLastPathElement(Common::String& path, bool* isTrait) {
  if (isTrait) *isTrait = false;
  if (path.empty() || (path.size() == 1 && IsSeparator(path[0]))) return Name();
  // One separator at the very end is not a step of its own and not part of the name.
  const std::size_t nameEnd = IsSeparator(path.back()) ? path.size() - 1 : path.size();
  std::size_t at = nameEnd;
  while (at > 0) {
    --at;
    if (!IsSeparator(path[at])) continue;
    if (at > 0 && path[at - 1] == path[at]) {
      --at;
      continue;
    }
    Name name = StepName(path.substr(at + 1, nameEnd - at - 1));
    if (isTrait) *isTrait = path[at] == kTraitSeparator;
    path.resize(at);
    return name;
  }
  Name name = StepName(path.substr(0, nameEnd));
  path.clear();
  return name;
}

const View::Unit& CheckBranchValidity(const View::Unit* unit, const Common::String& path) {
  if (!unit) {
    Mek::Detail::ThrowTracedError(kBranchMissingErrorCode, Common::MessageKey::MekPathBranchMissing,
                                  {path},
                                  ERROR_LOCATION_AT("CheckBranchValidity", kBranchMissingLine));
  }
  return *unit;
}

Construction::Unit& CheckBranchValidity(Construction::Unit* unit, const Common::String& path) {
  CheckBranchValidity(static_cast<const View::Unit*>(unit), path);
  return *unit;
}

void RemoveUnitByPath(Construction::Unit& root, const Common::String& path) {
  if (!FindMutableUnitByPath(path, &root)) return;
  Common::String parentPath = path;
  const Name name = SplitLastPathElement(parentPath);
  if (name.GetText()[0] == '\0') return;
  DeleteProperty(CheckBranchValidity(FindMutableUnitByPath(parentPath, &root), parentPath), name);
}

void WalkPath(const Common::String& path, PathWalker& walker) {
  if (path.empty()) {
    walker.OnEmptyPath();
    return;
  }
  if (path[0] != kPropertySeparator) {
    Mek::Detail::ThrowTracedError(kPathErrorCode, Common::MessageKey::MekPathNoLeadingSeparator,
                                  {path}, ERROR_LOCATION_AT("WalkPath", kNoLeadingSeparatorLine));
  }
  if (path.size() == 1) {
    Mek::Detail::ThrowTracedError(kPathErrorCode, Common::MessageKey::MekPathOnlySeparator, {path},
                                  ERROR_LOCATION_AT("WalkPath", kOnlySeparatorLine));
  }
  std::size_t at = 1;
  for (;;) {
    const std::size_t end = path.find(kPropertySeparator, at);
    if (end == path.size() - 1) {
      Mek::Detail::ThrowTracedError(
          kPathErrorCode, Common::MessageKey::MekPathTrailingSeparator, {path},
          ERROR_LOCATION_AT("AdvanceAndUnescape", kTrailingSeparatorLine));
    }
    const std::size_t stepEnd = end == Common::String::npos ? path.size() : end;
    walker.OnProperty(StepName(path.substr(at, stepEnd - at)));
    if (end == Common::String::npos) return;
    at = end + 1;
  }
}

std::shared_ptr<Construction::Unit> PutUnitInLocation(std::shared_ptr<Construction::Unit> root,
                                                      const View::Unit& unit,
                                                      const Common::String& path,
                                                      const Construction::UnitFactory& factory) {
  std::unique_ptr<Construction::Unit> copy = CopyUnit(unit, factory);
  if (path.empty()) return std::shared_ptr<Construction::Unit>(std::move(copy));

  // Everything that can fail is tried first on the tree as it is, in the order of the
  // put itself: the removal, then the walk.
  if (root) CheckRemoval(*root, path);
  PutUnitInLocationEx check(root.get(), factory, path, false);
  WalkPath(path, check);
  if (check.Current() && !IsComposite(*check.Current())) {
    throw Detail::MakeTypeMismatchError(kComposite, GetValueTypeIndex(*check.Current()));
  }

  if (root) {
    RemoveUnitByPath(*root, path);
  } else {
    root = factory.CreateComposite();
  }
  PutUnitInLocationEx put(root.get(), factory, path, true);
  WalkPath(path, put);
  AddProperty(*put.Current(), put.Pending(), std::move(copy), factory);
  return root;
}

}  // namespace Mek::Util
