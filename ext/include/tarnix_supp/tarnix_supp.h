// Interface of the host's Linux support library: opening, closing and range-locking files.
#pragma once

#include <fcntl.h>

#include "ext/include/host/api.h"

extern "C" {

// A descriptor for `path` opened with the open(2) flags and mode, or -1 with errno set.
HOST_API int TarnixOpen(const char* path, int flags, int mode);

// Closes a descriptor that TarnixOpen gave.
HOST_API int TarnixClose(int fd);

// A POSIX record lock (F_SETLK or F_SETLKW with `lock`): 0, or non-zero with errno set.
HOST_API int TarnixRangeLock(int fd, int command, struct flock* lock);

}  // extern "C"
