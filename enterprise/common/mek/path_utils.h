// Dotted paths to units inside a tree: forming, reading, splitting, removing and putting.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/non_copyable.h"
#include "core/common/string.h"
#include "enterprise/common/mek/unit_factory.h"

// A path is a list of steps from a root: '.' before a property or array index, '^' before
// a trait (read-only walk only). In a step "&d;" stands for '.' and "&r;" for '^'; '&'
// itself is not escaped. The empty path is the root itself.
namespace Mek::Util {

inline constexpr std::uint32_t kPathErrorCode = 0xFA0001;
inline constexpr std::uint32_t kBranchMissingErrorCode = 0xFA001B;

// Every '.' becomes "&d;", then every '^' "&r;".
Common::String EscapePathElement(const Common::String& text);
// Every "&d;" becomes '.', then every "&r;" '^'.
void UnescapePathElement(Common::String& text);
// "." and the escaped name.
Common::String MakePathElement(const Name& name);
void AppendPathElement(Common::String& path, const Name& name);
Common::String MakeChildPath(const Common::String& path, const Name& name);

// The unit the path designates below `unit`, or null. A property that is missing, a step
// below a scalar and a non-numeric step in an array give null; an index at or beyond an
// array's size throws 0xFA000F; a trait step needs exactly one trait of its name
// (0xFA001D, 0xFA001C). The mutable walk reads '^' like '.'.
const View::Unit* FindUnitByPath(const Common::String& path, const View::Unit* unit);
Construction::Unit* FindMutableUnitByPath(const Common::String& path, Construction::Unit* unit);

// Cuts the last step off the path and answers its name; the path keeps the parent path.
// `isTrait`, when given, tells whether the last step was a trait step. A path without a
// separator is all name and becomes empty. One separator at the very end belongs to no
// step, as in the reading walks: ".a.b." splits into ".a" and "b".
Name SplitLastPathElement(Common::String& path, bool* isTrait = nullptr);

// The unit, or Mek::ModuleError 0xFA001B naming the path when it is null.
const View::Unit& CheckBranchValidity(const View::Unit* unit, const Common::String& path);
Construction::Unit& CheckBranchValidity(Construction::Unit* unit, const Common::String& path);

// Deletes the property the path designates, if any; a parent that is not a composite
// throws the type mismatch.
void RemoveUnitByPath(Construction::Unit& root, const Common::String& path);

// Receives the steps of WalkPath.
class PathWalker : Common::NonCopyable {
 public:
  virtual ~PathWalker() = default;
  virtual void OnProperty(const Name& step) = 0;
  virtual void OnTrait(const Name& step) = 0;
  virtual void OnEmptyPath() = 0;
};

// Hands each '.'-separated step, unescaped, to OnProperty in order ('^' and doubled dots
// are ordinary characters here; two adjacent dots pass an empty name), or calls
// OnEmptyPath for the empty path. A path that does not begin with '.', the path "." and a
// path that ends with '.' throw 0xFA0001; the last one only after the steps before it.
void WalkPath(const Common::String& path, PathWalker& walker);

// Puts a deep copy of `unit` at `path`, replacing what is there and creating the root and
// the composites on the way, and answers the root (a new one for no root or the empty
// path). The whole path is checked and the copy made before anything changes, so a put
// that fails leaves the tree as it was.
std::shared_ptr<Construction::Unit> PutUnitInLocation(std::shared_ptr<Construction::Unit> root,
                                                      const View::Unit& unit,
                                                      const Common::String& path,
                                                      const Construction::UnitFactory& factory);

}  // namespace Mek::Util
