// Matching of a unit against a pattern unit whose traits name the tests to apply.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/view.h"

// A pattern is an ordinary unit. Without traits, its value must equal the source's value; a
// nil pattern without traits matches anything. With traits, each trait names one of the
// operations of the pattern table ("Greater", "Like", "Or", ...) and carries its argument;
// every trait must hold, and the pattern's own value is then not compared. A composite
// pattern in addition holds a pattern for each source property it names; source properties
// it does not name are ignored. So the selection of update records is
//
//   composite, trait "Is" = "AutoUpdate::Dto::Update", "OS" = dword 1, "Arch" = dword 1
//
// and a range of dwords is a dword pattern with the traits "Greater" and "Less".
//
// A malformed pattern raises Mek::ModuleError: 0xFA000E for an unknown operation or an
// argument of the wrong kind, 0xFA0020 for a "Between" without "From" or "To", 0xFA0021 for
// patterns nested more than 256 levels deep. The traits and properties are tried in order and
// the first that fails ends the match, so a malformed part after it raises nothing. The
// matcher takes no lock and changes neither unit.
namespace Mek {

inline constexpr std::uint32_t kPatternErrorCode = 0xFA000E;

// True when `source` matches `pattern`.
bool Match(const View::Unit& source, const View::Unit& pattern);

namespace Detail {

// One operation of the pattern table: whether `source` satisfies it with the argument held
// by the naming trait. `depth` counts the levels of the pattern below the top one, for the
// operations that match nested patterns.
using PatternFunction = bool (*)(const View::Unit& source, const View::Unit& argument,
                                 std::uint32_t depth);

// The operation of that name (texts compared byte for byte); a name the table does not hold
// raises 0xFA000E naming it.
PatternFunction GetPatternByName(const Name& name);

}  // namespace Detail
}  // namespace Mek
