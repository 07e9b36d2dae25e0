// The public keys that installers are verified with, fixed when the plug-in is built.
#pragma once

#include <array>
#include <cstddef>

namespace Tarnix::Bootstrap::Detail {

// An RSA-2048 key as SubjectPublicKeyInfo DER.
inline constexpr std::size_t kSigningKeySize = 294;
using SigningKey = std::array<unsigned char, kSigningKeySize>;

// First key, then second key; the build generates the source from its key files.
const std::array<SigningKey, 2>& BuiltInSigningKeys() noexcept;

}  // namespace Tarnix::Bootstrap::Detail
