// Backup of one directory entry as typed chunks: attributes, content, times and type record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/error.h"
#include "core/include/file/backup_stream.h"
#include "core/include/file/dir.h"

// Backs up the entry of `dir` named by `entry`, or the directory itself for null. A failure
// comes as BackupFailed with the fields "path" and "name" over the cause.
Common::Error CommonBackupFile(i_dir& dir, const file_identifier* entry,
                               const BackupParameters& parameters);

// Writes chunks 1, 4, 5 and 6 for the entry `entry` stands on; null `content` writes no
// chunk 4.
Common::Error CommonBackupFile(i_file* content, i_dir::iterator* entry,
                               const BackupParameters& parameters);

// Copies `content` into the writer's chunk, reporting running totals.
Common::Error BackupPlainStream(i_file& content, chunk_writer& writer,
                                const BackupParameters& parameters);

// Writes one chunk of `size` bytes from `payload`.
Common::Error WriteFixedChunk(backup_stream& stream, ChunkType type, const void* payload,
                              std::size_t size);
