// File errors of failed POSIX calls: the errno map, the path fields and the errno cause.
#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/include/file/file_error.h"

// The error of a failed POSIX call with the operation's own `code` and `message`. errno,
// read first, may replace both by a better-known condition and always follows as a POSIX
// sub-error. With both paths the fields are "path1" and "path2", with the first alone
// "path", with none there are no fields. Call it right after the failed call.
Common::Error MakePosixFileError(std::uint32_t code, const char16_t* message, const char* path1,
                                 const char* path2, Common::LineTag tag, const char* file,
                                 const char* function, std::uint32_t line) noexcept;
// The same with the code's own message.
Common::Error MakePosixFileError(FileErrorCode code, const char* path1, const char* path2,
                                 Common::LineTag tag, const char* file, const char* function,
                                 std::uint32_t line) noexcept;

// The two-path error of a failure that the code decided on; errno plays no part.
Common::Error MakeTwoPathError(std::uint32_t code, const char16_t* message, const char* path1,
                               const char* path2, Common::LineTag tag, const char* file,
                               const char* function, std::uint32_t line) noexcept;

// The path error of a failure that the code decided on; errno plays no part.
Common::Error MakePathError(std::uint32_t code, const char16_t* message, const char* path,
                            Common::LineTag tag, const char* file, const char* function,
                            std::uint32_t line) noexcept;
