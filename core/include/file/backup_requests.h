// The control requests through which a directory backs up and restores its entries.
#pragma once

#include "core/include/file/backup_stream.h"
#include "core/include/file/file.h"
#include "core/include/file/file_identifier.h"

// "BKUP": backs up the entry, or the directory itself for a null entry, into the stream.
struct BackupRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("BKUP");
  BackupParameters parameters;
  const file_identifier* entry;
};

// "RSTR": makes the named entry below the directory again from the stream.
struct RestoreRequest : IoctlRequest {
  static constexpr std::uint64_t kCode = MakeIoctlCode("RSTR");
  BackupParameters parameters;
  const char16_t* name;
};
