// Splitting of a command line into argument tokens under the shell or the Windows convention.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/token_enum.h"

namespace Common {

// Code of the error thrown for a malformed command line.
inline constexpr std::uint32_t kMalformedCommandLineError = 0xA;

// Styles of TokenizeCommandLine; every style other than the shell's is the Windows one.
inline constexpr std::int32_t kWindowsCommandLine = 0;
inline constexpr std::int32_t kShellCommandLine = 1;

// Tokens are separated by blanks and tabs outside quoted parts; quoted and unquoted pieces
// without a blank between them make one token, and two quote marks in a row inside a
// quoted part put one quote mark into it. The shell style knows single and double quotes
// and escapes with a backslash; the Windows style knows double quotes only and escapes
// with backslashes only before a quote mark. A backslash at the end (shell style) or a
// quoted part that never ends throws a Common::Error with kMalformedCommandLineError.
// A null text has no tokens.
std::unique_ptr<TokenEnumerator> TokenizeCommandLine(const char16_t* text, std::int32_t style);

}  // namespace Common
