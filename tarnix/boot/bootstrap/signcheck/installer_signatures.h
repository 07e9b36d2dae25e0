// The copy of an installer that is accepted only when its signed checksum tail verifies.
#pragma once

// A signed installer ends in an 8192-byte tail whose first 4096 bytes are the signatures
// text (tarnix/boot/bootstrap/signcheck/signatures.h); the SHA-256 of everything before the
// tail must be listed there. The copy streams: each block is written to the target as it
// arrives and hashed once it is known to hold no tail bytes.

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "core/include/file/file.h"
#include "tarnix/boot/bootstrap/signcheck/signatures.h"

namespace Tarnix::Bootstrap {

inline constexpr std::uint64_t kSignedTailSize = 8192;
inline constexpr std::uint64_t kSignaturesTextSize = 4096;
inline constexpr std::uint64_t kInstallerBlockSize = 65536;

// With the built-in keys.
Common::Error CopyVerifiedInstaller(ri_file& source, o_file& target);

// 0x4000D "CopySignedInstaller" when the file is shorter than the tail, when the loader
// fails (its failure as the cause) or when the digest is not listed. A source or target
// failure is returned as it is. The target holds whatever was written, also on failure.
Common::Error CopySignedInstaller(ri_file& source, o_file& target, SignatureVerifier& verifier,
                                  ChecksumsLoader& loader);

}  // namespace Tarnix::Bootstrap
