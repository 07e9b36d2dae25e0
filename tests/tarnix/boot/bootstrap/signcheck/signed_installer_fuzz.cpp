// Fuzzes the whole check of a signed installer against the test key: any file is copied or
// refused without fault, a file that the test key signed is accepted and copied byte for
// byte, and one whose payload was changed after signing is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/file/memfile.h"
#include "tarnix/boot/bootstrap/signcheck/installer_signatures.h"
#include "tools/wendrel_sign/signed_tail.h"

namespace {

using namespace Tarnix::Bootstrap;

std::string KeyFile(const char* name) { return std::string(WENDREL_TEST_KEY_DIR) + "/" + name; }

const std::vector<unsigned char>& PublicKey() {
  static const std::vector<unsigned char> key = [] {
    std::ifstream in(KeyFile("signing_key1.der"), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
  }();
  return key;
}

EVP_PKEY& PrivateKey() {
  static const WendrelSign::PrivateKey key =
      WendrelSign::LoadPrivateKey(KeyFile("signing_key1.pem"));
  return *key;
}

// Whether the check accepts `file`; aborts when the target differs from what was read.
bool Accepted(const std::string& file) {
  auto source = CreateMemoryFile();
  source->Write(file.data(), file.size());
  source->Rewind();
  auto target = CreateMemoryFile();
  auto loader = CreateChecksumsLoader();
  loader->AddPublicKey(kRsaPublicKeyDer, PublicKey());
  auto verifier = CreateSignatureVerifier({});
  const bool accepted = CopySignedInstaller(*source, *target, *verifier, *loader).IsSuccess();
  const auto* copied = reinterpret_cast<const char*>(target->GetData());
  const std::string content = copied != nullptr ? std::string(copied, target->GetDataSize()) : "";
  if (accepted && content != file) std::abort();
  return accepted;
}

}  // namespace

// Input: a mode byte, then for mode 0 the whole file; for mode 1 a payload that is signed
// first; for mode 2 a 4-byte position, a mask byte and a payload that is signed and then
// has the byte at the position (modulo the file's size) changed by the mask.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      static_cast<void>(Accepted(rest));
      return 0;
    case 1: {
      if (!Accepted(rest + WendrelSign::MakeSignedTail(rest, PrivateKey(), {}))) std::abort();
      return 0;
    }
    default: {
      if (rest.size() < 5) return 0;
      std::uint32_t position = 0;
      std::memcpy(&position, rest.data(), sizeof position);
      const auto mask = static_cast<char>(rest[4]);
      const std::string payload = rest.substr(5);
      std::string file = payload + WendrelSign::MakeSignedTail(payload, PrivateKey(), {});
      if (mask == 0) return 0;
      const std::size_t at = position % file.size();
      file[at] = static_cast<char>(file[at] ^ mask);
      // A changed payload byte changes its digest; a changed tail byte may or may not matter.
      if (Accepted(file) && at < payload.size()) std::abort();
      return 0;
    }
  }
}
