// Backup and restore of entries of a POSIX directory with extended attributes and inode flags.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/error.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/backup_stream.h"

// The common chunks, then the extended attributes (chunk 7), the inode flags and the "GMFN"
// value of the entry named by `entry`, or of the directory itself for null.
Common::Error PosixBackupFile(posix_dir& dir, const file_identifier* entry,
                              const BackupParameters& parameters);

// Restores the entry `name` below `dir`, whose path is `dirPath`, with its extended
// attributes. A failure comes as RestoreFailed over its cause.
Common::Error PosixRestoreFile(ro_dir& dir, const char16_t* dirPath, const char16_t* name,
                               const BackupParameters& parameters);

// The value of the attribute `name` of `path` itself (not of a link's target); with a null
// buffer and size 0 only its length.
Common::Error GetXattr(const char* path, const char* name, void* buffer, std::size_t size,
                       std::size_t& length);
