// Text dump of a unit with its traits and everything below it, one line per value.
#pragma once

#include <ostream>
#include <string>

#include "core/common/error.h"
#include "core/common/string.h"
#include "enterprise/common/mek/view.h"

// A value line is indent, prefix, name and the kind's text, e.g. "   A (j) = 5": scalars
// give a one-letter type code and the value, blobs their size, errors their code, line tag
// and message. A unit's traits follow its line two blanks deeper, each on one line between
// "[" and "]"; the properties and items of containers follow, also two blanks deeper, under
// their names and positions. Units of any factory are read through the View interfaces.
namespace Mek::Util {

// The whole dump, the unit named "Root" and indented by one blank.
Common::String PrintUnit(const View::Unit& unit);

// The dump of the unit named "Root" with an empty prefix; without line breaks everything
// stays on one line.
void PrintUnitToStream(const View::Unit& unit, const std::string& indent, std::ostream& out,
                       bool lineBreak);

// One unit and everything below it. A unit that reports no value prints nothing.
void PrintValue(const View::Unit& unit, const Common::String& name, const std::string& indent,
                const std::string& prefix, bool lineBreak, std::ostream& out);

// Every trait in the set's order; nothing for null.
void PrintTraits(const View::Traits* traits, const std::string& indent, std::ostream& out,
                 bool lineBreak);

// The error line, then a "(SubError)" line for each cause up to the first of code 0, each
// two blanks deeper than the one before.
void PrintError(const std::string& name, const std::string& indent, const std::string& prefix,
                const Common::Error& error, std::ostream& out, bool lineBreak);

}  // namespace Mek::Util
