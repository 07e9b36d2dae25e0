// The source name that the errors and assertion reports of a source file carry.
#pragma once

// Errors and assertion reports name the source they come from. These names reach the host's
// logs and the binary form of errors, so they are fixed texts of the system rather than the
// paths of our files. A source file whose reports carry such a name defines
// COMMON_SOURCE_NAME as that text before its first include:
//
//   // Recursive mutex over one platform mutex; unlocks by a non-owner are reported.
//   #define COMMON_SOURCE_NAME "mutex_unix"
//
//   #include "core/common/unix/mutex.h"
//
// ERROR_LOCATION and ERROR_LOCATION_AT (core/common/error.h), COMMON_ASSERT
// (core/common/assert.h) and AssertFailed calls that pass COMMON_SOURCE_NAME pick it up; the
// line tag of an error follows the name, so the tags of one name differ by their lines. A file
// that defines nothing carries its path. Defined after the first include, the name would
// come after this default, which the compiler reports as a redefinition. A file whose parts
// carry different names switches between them with #undef and #define. Headers never define
// it: their code would carry the name of whichever file included them first.
//
// The line-tag base is a hash of the name unless the file also defines
// COMMON_SOURCE_TAG_BASE, for sources whose tags are fixed numbers that peers know:
//
//   #define COMMON_SOURCE_NAME "enterprise/common/async/job_control"
//   #define COMMON_SOURCE_TAG_BASE 0x1ce6880afc17c50ULL

#ifndef COMMON_SOURCE_NAME
#define COMMON_SOURCE_NAME __FILE__
#endif

#ifndef COMMON_SOURCE_TAG_BASE
#define COMMON_SOURCE_TAG_BASE ::Common::Detail::FileLineTagBase(COMMON_SOURCE_NAME)
#endif
