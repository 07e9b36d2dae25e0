// The facility-4 error codes of the file layer and the errors made of them.
#pragma once

#include <cstdint>

#include "core/common/error.h"

enum class FileErrorCode : std::uint32_t {
  ReadFailed = 0x40001,
  EndOfData = 0x40002,
  WriteFailed = 0x40003,
  NoSpace = 0x40004,
  SeekFailed = 0x40005,
  OutOfMemory = 0x40006,
  OpenFailed = 0x40007,
  RemoveFailed = 0x40008,
  RenameFailed = 0x40009,
  CreateFailed = 0x4000A,
  NotReady = 0x4000B,
  ReadOnly = 0x4000C,
  BadData = 0x4000D,
  NotSupported = 0x4000E,
  Cancelled = 0x4000F,
  NotFound = 0x40011,
  AlreadyExists = 0x40013,
  AccessDenied = 0x40014,
  LockFailed = 0x40017,
  BackupFailed = 0x40019,
  RestoreFailed = 0x4001A,
  // A signature key that cannot be decoded or attached, or no key at all.
  KeyUnusable = 0x4001F,
  SecurityNotRestored = 0x40023,
  // A write into a pipe whose reading end is closed.
  PipeClosed = 0x40027,
};

constexpr std::uint32_t ToCode(FileErrorCode code) noexcept {
  return static_cast<std::uint32_t>(code);
}

// The localized text of the code's own message; null while no text table is loaded.
const char16_t* GetFileErrorMessage(FileErrorCode code) noexcept;

// An error of `code` with its own message and no fields.
Common::Error MakeFileError(FileErrorCode code, Common::LineTag tag, const char* file,
                            const char* function, std::uint32_t line) noexcept;
