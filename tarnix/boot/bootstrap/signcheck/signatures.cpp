// The signatures text parser, the signature check over OpenSSL and the payload digest.
#define COMMON_SOURCE_NAME "tarnix/boot/bootstrap/signcheck/signatures"

#include "tarnix/boot/bootstrap/signcheck/signatures.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <utility>

#include "core/file/file_utils.h"
#include "core/file/memfile.h"
#include "core/include/file/file_error.h"

namespace Tarnix::Bootstrap {
namespace {

// Accepts a list of hexadecimal checksums only when an RSA signature over it verifies, and tells
// whether a payload's SHA-256 is on such a list. LoadAndVerify copies the text into memory, parses
// it, tries the keys through VerifySignature and releases the checksums after the first success.
// The verifier hashes the payload separately and needs the list only by the time Verify runs. The
// parsing helpers report bad input by throwing Common::Error, which LoadAndVerify turns back into
// a returned error.
bool IsDelimiter(char c) noexcept { return c == ' ' || c == '\n' || c == '\r'; }

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A failed OpenSSL call leaves its reason queued on the thread; it is dropped, as the check
// fails anyway and the next call must not see it.
void DrainOpenSslErrors() noexcept {
  char text[256];
  while (unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
}

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;
using PublicKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;

class ChecksumsLoaderImpl final : public ChecksumsLoader {
 public:
  void AddPublicKey(std::uint32_t keyType, const std::vector<unsigned char>& key) override {
    // The bytes are stored unparsed, so an unusable key shows up only in LoadAndVerify.
    keys_.emplace_back(keyType, key);
  }
  Common::Error LoadAndVerify(si_file& signatures, ChecksumList& checksums) override;

 private:
  std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> keys_;
};

Common::Error ChecksumsLoaderImpl::LoadAndVerify(si_file& signatures, ChecksumList& checksums) {
  // The parsed signed region is a view into this buffer, so the buffer has to live until the
  // signature has been checked.
  auto memory = CreateMemoryFile();
  if (Common::Error copied = SimpleCopyFile(&signatures, memory.get(), 65536);
      !copied.IsSuccess()) {
    Common::Error error =
        MakeFileError(FileErrorCode::ReadFailed, ERROR_LOCATION_AT("LoadAndVerify", __LINE__));
    error.AddSubError(copied);
    return error;
  }
  memory->Rewind();
  const auto* data = reinterpret_cast<const char*>(memory->GetData());
  const std::string_view text = data ? std::string_view(data, memory->GetDataSize()) : "";
  try {
    // Parsing precedes the key check, so a malformed text reports its own failure even when no key
    // was added.
    SignaturesText parsed = ParseSignaturesFile(text);
    // Without this test the loop below would not run and `result` would keep its initial value
    // with no signature checked.
    if (keys_.empty()) {
      return MakeFileError(FileErrorCode::KeyUnusable,
                           ERROR_LOCATION_AT("LoadAndVerify", __LINE__));
    }
    Common::Error result;
    // One matching key is enough. When none matches, the caller gets the last key's failure:
    // BadData from the first and KeyUnusable from the second gives KeyUnusable.
    for (const auto& [keyType, key] : keys_) {
      result = VerifySignature(parsed.signedRegion.data(), parsed.signedRegion.size(),
                               parsed.signature.data(), parsed.signature.size(), keyType, key);
      if (result.IsSuccess()) break;
    }
    if (!result.IsSuccess()) return result;
    // Reached only after a signature verified, so on failure the caller's list is unchanged; on
    // success its earlier entries stay.
    for (auto& checksum : parsed.checksums) checksums.push_back(std::move(checksum));
    return Common::Success;
  } catch (const Common::Error& error) {
    // Also receives the throw from VerifySignature when the digest cannot be set up, which ends
    // the search without trying the remaining keys.
    return error;
  }
}

class RealSignatureVerifier final : public SignatureVerifier {
 public:
  explicit RealSignatureVerifier(ChecksumList checksums) : checksums_(std::move(checksums)) {
    Start();
  }

  void Start() override {
    context_.reset(EVP_MD_CTX_new());
    // A null context is tested first, so it never reaches OpenSSL. The failed state lasts until
    // the next Start.
    failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
    if (failed_) DrainOpenSslErrors();
  }
  void Update(const void* data, std::size_t size) override {
    // After one failed step later data is ignored and Verify answers false, so a digest of partial
    // data is never compared.
    if (failed_) return;
    failed_ = EVP_DigestUpdate(context_.get(), data, size) != 1;
    if (failed_) DrainOpenSslErrors();
  }
  bool Verify() override {
    if (failed_) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The digest is finished once; a second Verify without Start answers false.
    failed_ = true;
    if (EVP_DigestFinal_ex(context_.get(), digest, &size) != 1) {
      DrainOpenSslErrors();
      return false;
    }
    return std::any_of(checksums_.begin(), checksums_.end(), [&](const auto& checksum) {
      // Checking the length first keeps the comparison inside the digest; a listed entry that is
      // not 32 bytes long cannot match. An empty list answers false.
      return checksum.size() == size && std::equal(checksum.begin(), checksum.end(), digest);
    });
  }
  // The list is read only in Verify, so it may be set after the payload was hashed, as
  // CopySignedInstaller does once it has read the tail.
  void SetChecksums(const ChecksumList& checksums) override { checksums_ = checksums; }

 private:
  ChecksumList checksums_;
  DigestContext context_;
  bool failed_ = true;
};

}  // namespace

std::shared_ptr<ChecksumsLoader> CreateChecksumsLoader() {
  return std::make_shared<ChecksumsLoaderImpl>();
}

std::shared_ptr<SignatureVerifier> CreateSignatureVerifier(const ChecksumList& checksums) {
  return std::make_shared<RealSignatureVerifier>(checksums);
}

Common::Error VerifySignature(const void* data, std::size_t size, const unsigned char* signature,
                              std::size_t signatureSize, std::uint32_t keyType,
                              const std::vector<unsigned char>& key) {
  // A DSA key passes this test and is refused further down as KeyUnusable, so NotSupported is
  // returned only for unknown types.
  if (keyType != kDsaPublicKeyDer && keyType != kRsaPublicKeyDer) {
    return MakeFileError(FileErrorCode::NotSupported,
                         ERROR_LOCATION_AT("VerifyRawDigest", __LINE__));
  }
  DigestContext context(EVP_MD_CTX_new());
  const EVP_MD* digest = keyType == kDsaPublicKeyDer ? EVP_sha1() : EVP_sha256();
  if (!context || EVP_VerifyInit_ex(context.get(), digest, nullptr) != 1) {
    DrainOpenSslErrors();
    throw MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT("SignChecker", __LINE__));
  }
  // d2i_PUBKEY advances the pointer it is given, so it gets a separate variable.
  const unsigned char* keyBytes = key.data();
  PublicKey publicKey(d2i_PUBKEY(nullptr, &keyBytes, static_cast<long>(key.size())));
  // SHA-1 signatures and short keys are too weak to trust an installer with, so only RSA
  // keys of the minimum size are used, whatever type the key was registered with.
  if (!publicKey || keyType != kRsaPublicKeyDer ||
      EVP_PKEY_get_base_id(publicKey.get()) != EVP_PKEY_RSA ||
      EVP_PKEY_get_bits(publicKey.get()) < kMinimumRsaKeyBits) {
    DrainOpenSslErrors();
    return MakeFileError(FileErrorCode::KeyUnusable,
                         ERROR_LOCATION_AT("VerifySignature", __LINE__));
  }
  // EVP_VerifyFinal answers 1 for a match, 0 for a mismatch and a negative value for an error;
  // comparing with 1 refuses both of the others.
  if (EVP_VerifyUpdate(context.get(), data, size) != 1 ||
      EVP_VerifyFinal(context.get(), signature, static_cast<unsigned int>(signatureSize),
                      publicKey.get()) != 1) {
    DrainOpenSslErrors();
    return MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("VerifySignature", __LINE__));
  }
  return Common::Success;
}

std::vector<unsigned char> ConvertToBinary(std::string_view hex) {
  // The halved size drops an odd last digit before it is looked at: "3fA" gives the single byte
  // 0x3F. An empty text gives no bytes.
  std::vector<unsigned char> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      throw MakeFileError(FileErrorCode::NotSupported,
                          ERROR_LOCATION_AT("ConvertToBinary", __LINE__));
    }
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return bytes;
}

std::string_view NextToken(std::string_view text, std::size_t& position) {
  if (position == kEndOfText) return {};
  std::size_t start = position;
  while (start < text.size() && IsDelimiter(text[start])) ++start;
  if (start >= text.size()) return {};
  std::size_t end = start;
  while (end < text.size() && !IsDelimiter(text[end])) ++end;
  // For "ab cd" from 0, the first call returns "ab" and leaves 2, the second returns "cd" and
  // leaves kEndOfText, and the third returns an empty token.
  position = end < text.size() ? end : kEndOfText;
  return text.substr(start, end - start);
}

SignaturesText ParseSignaturesFile(std::string_view text) {
  const std::size_t marker = text.find(kSignatureMarker);
  if (marker == std::string_view::npos) {
    throw MakeFileError(FileErrorCode::NotSupported,
                        ERROR_LOCATION_AT("ParseSignaturesFile", __LINE__));
  }
  SignaturesText parsed;
  // A view into the caller's text, valid as long as that text. It keeps the delimiters before the
  // marker, since the signature covers the exact bytes.
  parsed.signedRegion = text.substr(0, marker);
  std::size_t position = marker + kSignatureMarker.size();
  // Only the first token after the marker is read; whatever follows it is ignored. With no token
  // the signature is empty.
  parsed.signature = ConvertToBinary(NextToken(text, position));
  position = 0;
  for (;;) {
    const std::string_view token = NextToken(text, position);
    // The marker ends the list only as a token of its own. Joined to the signature or to a
    // checksum it goes to ConvertToBinary, which throws because the marker contains letters that
    // are not hexadecimal.
    if (token.empty() || token == kSignatureMarker) break;
    // The length of a checksum is not checked here; one of the wrong size simply never matches in
    // Verify.
    parsed.checksums.push_back(ConvertToBinary(token));
  }
  return parsed;
}

}  // namespace Tarnix::Bootstrap
