// The signed checksum list of an installer: its parser, the key check and the payload digest.
#pragma once

// A signatures text lists hexadecimal SHA-256 checksums, then the marker "BeginSignature:"
// and a hexadecimal signature over every byte before the marker. A loader holds the public
// keys and answers the listed checksums once one key verifies the signature; a verifier
// hashes the payload and answers whether its digest is listed.
//
//   auto loader = CreateChecksumsLoader();
//   loader->AddPublicKey(kRsaPublicKeyDer, keyBytes);
//   ChecksumList listed;
//   Common::Error error = loader->LoadAndVerify(signaturesFile, listed);
//   auto verifier = CreateSignatureVerifier(listed);
//   verifier->Update(payload, size);
//   bool accepted = verifier->Verify();

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.h"
#include "core/include/file/file.h"

namespace Tarnix::Bootstrap {

using ChecksumList = std::vector<std::vector<unsigned char>>;

// Key types: a DSA key verified with SHA-1 (refused, see VerifySignature) and an RSA key
// verified with SHA-256, both as SubjectPublicKeyInfo DER.
inline constexpr std::uint32_t kDsaPublicKeyDer = 0;
inline constexpr std::uint32_t kRsaPublicKeyDer = 1;

// Weaker RSA keys are refused as unusable.
inline constexpr int kMinimumRsaKeyBits = 2048;

inline constexpr std::string_view kSignatureMarker = "BeginSignature:";

class ChecksumsLoader {
 public:
  virtual ~ChecksumsLoader() = default;
  // Keys are tried in the order they were added.
  virtual void AddPublicKey(std::uint32_t keyType, const std::vector<unsigned char>& key) = 0;
  // Appends the listed checksums to `checksums` when a key verifies the signature.
  virtual Common::Error LoadAndVerify(si_file& signatures, ChecksumList& checksums) = 0;
};

class SignatureVerifier {
 public:
  virtual ~SignatureVerifier() = default;
  // Starts a new digest, dropping the one under way.
  virtual void Start() = 0;
  virtual void Update(const void* data, std::size_t size) = 0;
  // Finishes the digest: whether it is one of the checksums.
  virtual bool Verify() = 0;
  virtual void SetChecksums(const ChecksumList& checksums) = 0;
};

std::shared_ptr<ChecksumsLoader> CreateChecksumsLoader();
// Already started.
std::shared_ptr<SignatureVerifier> CreateSignatureVerifier(const ChecksumList& checksums);

// 0x4000E "VerifyRawDigest" for an unknown key type; 0x4001F "VerifySignature" for a key
// that is not an RSA key of kMinimumRsaKeyBits or more (so every DSA key) and 0x4000D
// "VerifySignature" for a signature that does not verify. Throws 0x4000E "SignChecker" when
// the digest cannot be set up.
Common::Error VerifySignature(const void* data, std::size_t size, const unsigned char* signature,
                              std::size_t signatureSize, std::uint32_t keyType,
                              const std::vector<unsigned char>& key);

// Two hexadecimal digits per byte, either case; an odd last digit is ignored. Anything else
// throws 0x4000E "ConvertToBinary".
std::vector<unsigned char> ConvertToBinary(std::string_view hex);

// The position at the end of the text.
inline constexpr std::size_t kEndOfText = static_cast<std::size_t>(-1);

// The next run of bytes other than space, line feed and carriage return from `position`;
// `position` moves to the delimiter after it, or to kEndOfText when the text ends there.
// Empty, with `position` unchanged, when only delimiters remain.
std::string_view NextToken(std::string_view text, std::size_t& position);

struct SignaturesText {
  // The bytes before the marker, which the signature covers.
  std::string_view signedRegion;
  std::vector<unsigned char> signature;
  ChecksumList checksums;
};

// Throws 0x4000E "ParseSignaturesFile" when there is no marker, and the failures of
// ConvertToBinary.
SignaturesText ParseSignaturesFile(std::string_view text);

}  // namespace Tarnix::Bootstrap
