// Tests of the signed installer copy: tails made by the project's signer with test keys.
#include "tarnix/boot/bootstrap/signcheck/installer_signatures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/file/memfile.h"
#include "core/include/file/file_error.h"
#include "tools/wendrel_sign/signed_tail.h"

namespace Tarnix::Bootstrap {
namespace {

constexpr std::uint32_t kBadData = ToCode(FileErrorCode::BadData);
constexpr std::uint32_t kNotSupported = ToCode(FileErrorCode::NotSupported);
constexpr std::uint32_t kKeyUnusable = ToCode(FileErrorCode::KeyUnusable);

std::string KeyFile(const std::string& name) {
  return std::string(WENDREL_TEST_KEY_DIR) + "/" + name;
}

std::vector<unsigned char> PublicKey(const std::string& name) {
  std::ifstream in(KeyFile(name + ".der"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Payload(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

std::string Signed(const std::string& payload, const std::string& key,
                   const WendrelSign::TailOptions& options = {}) {
  return payload + WendrelSign::MakeSignedTail(
                       payload, *WendrelSign::LoadPrivateKey(KeyFile(key + ".pem")), options);
}

std::unique_ptr<Common::MemoryFile> Source(const std::string& content) {
  auto file = CreateMemoryFile();
  file->Write(content.data(), content.size());
  file->Rewind();
  return file;
}

std::string Content(Common::MemoryFile& file) {
  const auto* data = reinterpret_cast<const char*>(file.GetData());
  return data ? std::string(data, file.GetDataSize()) : std::string();
}

std::string FunctionOf(const Common::Error& error) {
  return error.GetHead() ? error.GetHead()->function : "";
}

struct Outcome {
  std::uint32_t code = 0;
  std::string function;
  std::uint32_t subCode = 0;
  std::string subFunction;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << std::hex << outcome.code << " " << outcome.function << " / " << outcome.subCode
             << " " << outcome.subFunction;
}

Outcome OutcomeOf(const Common::Error& error) {
  const Common::Error sub = error.GetSubError();
  return {error.GetCode(), FunctionOf(error), sub.GetCode(), FunctionOf(sub)};
}

using Keys = std::vector<std::pair<std::uint32_t, std::string>>;
const Keys kBuiltInOrder = {{kRsaPublicKeyDer, "signing_key1"}, {kRsaPublicKeyDer, "signing_key2"}};

struct SignedCase {
  const char* name;
  std::string file;
  Keys keys;
  Outcome expected;
};

std::vector<SignedCase> SignedCases() {
  WendrelSign::TailOptions markerBeyond;
  markerBeyond.markerBeyondText = true;
  WendrelSign::TailOptions nul;
  nul.padding = '\0';
  WendrelSign::TailOptions blank;
  blank.padding = ' ';
  WendrelSign::TailOptions glued;
  glued.gluedChecksum = true;
  WendrelSign::TailOptions upper;
  upper.upperCaseDigest = true;
  upper.extraChecksums = {std::string(64, 'a')};
  WendrelSign::TailOptions notListed;
  notListed.omitDigest = true;
  notListed.extraChecksums = {WendrelSign::Sha256Hex("another payload")};
  WendrelSign::TailOptions noChecksum;
  noChecksum.omitDigest = true;
  const Outcome ok;
  const Outcome rejected{kBadData, "CopySignedInstaller"};
  auto loaderFailed = [](std::uint32_t code, const char* function) {
    return Outcome{kBadData, "CopySignedInstaller", code, function};
  };
  const std::string empty8192 = Signed("", "signing_key1");
  return {
      {"EmptyPayloadWithDigestOfNoData", empty8192, kBuiltInOrder, ok},
      {"OneByteShort", empty8192.substr(1), kBuiltInOrder, rejected},
      {"MultipleOfBlockSize", Signed(Payload(2 * 65536 - 8192), "signing_key1"), kBuiltInOrder, ok},
      {"TailAcrossTwoBlocks", Signed(Payload(2 * 65536 - 5192), "signing_key1"), kBuiltInOrder, ok},
      {"TailInLastBlock", Signed(Payload(3 * 65536 + 4000), "signing_key1"), kBuiltInOrder, ok},
      {"MarkerBeyondText", Signed(Payload(100), "signing_key1", markerBeyond), kBuiltInOrder,
       loaderFailed(kNotSupported, "ParseSignaturesFile")},
      {"NulAfterSignature", Signed(Payload(100), "signing_key1", nul), kBuiltInOrder,
       loaderFailed(kNotSupported, "ConvertToBinary")},
      {"BlankAfterSignature", Signed(Payload(100), "signing_key1", blank), kBuiltInOrder, ok},
      {"ChecksumGluedToMarker", Signed(Payload(100), "signing_key1", glued), kBuiltInOrder,
       loaderFailed(kNotSupported, "ConvertToBinary")},
      {"UpperCaseDigestAmongOthers", Signed(Payload(100), "signing_key1", upper), kBuiltInOrder,
       ok},
      {"SecondKeyAfterFirstFails", Signed(Payload(100), "signing_key2"), kBuiltInOrder, ok},
      {"SecondKeyAlone",
       Signed(Payload(100), "signing_key2"),
       {{kRsaPublicKeyDer, "signing_key2"}},
       ok},
      {"ForeignKey", Signed(Payload(100), "foreign_key"), kBuiltInOrder,
       loaderFailed(kBadData, "VerifySignature")},
      {"ShortRsaKey",
       Signed(Payload(100), "rsa1024_key"),
       {{kRsaPublicKeyDer, "rsa1024_key"}},
       loaderFailed(kKeyUnusable, "VerifySignature")},
      {"DsaKey",
       Signed(Payload(100), "signing_key1"),
       {{kDsaPublicKeyDer, "dsa_key"}},
       loaderFailed(kKeyUnusable, "VerifySignature")},
      {"RsaKeyRegisteredAsDsa",
       Signed(Payload(100), "signing_key1"),
       {{kDsaPublicKeyDer, "signing_key1"}},
       loaderFailed(kKeyUnusable, "VerifySignature")},
      {"NoKey",
       Signed(Payload(100), "signing_key1"),
       {},
       loaderFailed(kKeyUnusable, "LoadAndVerify")},
      {"DigestNotListed", Signed(Payload(100), "signing_key1", notListed), kBuiltInOrder, rejected},
      {"NoChecksumAtAll", Signed(Payload(100), "signing_key1", noChecksum), kBuiltInOrder,
       rejected},
  };
}

TEST(CopySignedInstaller, AcceptsOnlyAVerifiedListThatHoldsTheDigest) {
  for (const auto& c : SignedCases()) {
    SCOPED_TRACE(c.name);
    auto loader = CreateChecksumsLoader();
    for (const auto& [type, name] : c.keys) loader->AddPublicKey(type, PublicKey(name));
    auto verifier = CreateSignatureVerifier({});
    auto source = Source(c.file);
    auto target = CreateMemoryFile();
    EXPECT_EQ(OutcomeOf(CopySignedInstaller(*source, *target, *verifier, *loader)), c.expected);
    EXPECT_TRUE(Content(*target) == c.file) << "the target receives every byte read";
  }
}

// Feeds a real digest while it records what it was given.
class RecordingVerifier final : public SignatureVerifier {
 public:
  void Start() override {
    hashed.clear();
    real_->Start();
  }
  void Update(const void* data, std::size_t size) override {
    hashed.append(static_cast<const char*>(data), size);
    real_->Update(data, size);
  }
  bool Verify() override { return real_->Verify(); }
  void SetChecksums(const ChecksumList& checksums) override { real_->SetChecksums(checksums); }

  std::string hashed;

 private:
  std::shared_ptr<SignatureVerifier> real_ = CreateSignatureVerifier({});
};

TEST(CopySignedInstaller, HashesEveryByteBeforeTheTailOnceInFileOrder) {
  for (std::size_t size :
       {0u, 1u, 65536u - 8192u, 65536u - 8191u, 65536u, 2u * 65536u - 1u, 2u * 65536u + 70000u}) {
    SCOPED_TRACE(size);
    const std::string payload = Payload(size);
    auto loader = CreateChecksumsLoader();
    loader->AddPublicKey(kRsaPublicKeyDer, PublicKey("signing_key1"));
    RecordingVerifier verifier;
    auto source = Source(Signed(payload, "signing_key1"));
    auto target = CreateMemoryFile();
    EXPECT_TRUE(CopySignedInstaller(*source, *target, verifier, *loader).IsSuccess());
    EXPECT_TRUE(verifier.hashed == payload);
  }
}

TEST(CopySignedInstaller, ShortTargetWriteIsIncomplete) {
  auto loader = CreateChecksumsLoader();
  auto verifier = CreateSignatureVerifier({});
  auto source = Source(Signed(Payload(70000), "signing_key1"));
  auto target = CreateMemoryFile(65536 + 10);
  const Common::Error error = CopySignedInstaller(*source, *target, *verifier, *loader);
  EXPECT_EQ(OutcomeOf(error), (Outcome{ToCode(FileErrorCode::NoSpace), "Write"}));
}

TEST(CopyVerifiedInstaller, UsesBothBuiltInKeys) {
  if (!WENDREL_SIGNING_KEYS_ARE_TEST_KEYS) GTEST_SKIP() << "built with real signing keys";
  struct Case {
    const char* key;
    Outcome expected;
  } const cases[] = {
      {"signing_key1", {}},
      {"signing_key2", {}},
      {"foreign_key", {kBadData, "CopySignedInstaller", kBadData, "VerifySignature"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto source = Source(Signed(Payload(5000), c.key));
    auto target = CreateMemoryFile();
    EXPECT_EQ(OutcomeOf(CopyVerifiedInstaller(*source, *target)), c.expected);
  }
}

}  // namespace
}  // namespace Tarnix::Bootstrap
