// The signed checksum tail and the recording test payload.
#include "tools/wendrel_sign/signed_tail.h"

#include <openssl/pem.h>
#include <openssl/sha.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace WendrelSign {
namespace {

constexpr std::size_t kTailSize = 8192;
constexpr std::size_t kTextSize = 4096;

std::string Hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 0xF];
  }
  return hex;
}

std::string Sign(std::string_view data, EVP_PKEY& key) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  std::size_t size = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, &key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    throw std::runtime_error("cannot sign with the key");
  }
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    throw std::runtime_error("cannot sign with the key");
  }
  return Hex(reinterpret_cast<const unsigned char*>(signature.data()), size);
}

}  // namespace

PrivateKey LoadPrivateKey(const std::string& pemFile) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(pemFile.c_str(), "r"), std::fclose);
  if (!file) throw std::runtime_error("cannot open " + pemFile);
  PrivateKey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key) throw std::runtime_error("no private key in " + pemFile);
  return key;
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return Hex(digest, sizeof digest);
}

std::string MakeSignedTail(std::string_view payload, EVP_PKEY& key, const TailOptions& options) {
  std::string region = options.markerBeyondText ? std::string(kTextSize + 4, '\n') : "";
  for (const auto& checksum : options.extraChecksums) region += checksum + "\n";
  if (!options.omitDigest) {
    std::string digest = Sha256Hex(payload);
    if (options.upperCaseDigest) {
      for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    region += digest;
    if (!options.gluedChecksum) region += "\n";
  }
  std::string tail = region + "BeginSignature: " + Sign(region, key);
  if (options.markerBeyondText) {
    tail.resize(kTailSize, '\n');
    return tail;
  }
  if (tail.size() >= kTextSize) throw std::runtime_error("the signed text exceeds 4096 bytes");
  tail.resize(kTextSize, options.padding);
  tail.resize(kTailSize, '\0');
  return tail;
}

std::string MakeRecordingScript(const std::string& recordFile, int exitCode) {
  std::string quoted = "'";
  for (char c : recordFile) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd; id -u; } > " + quoted + "\nexit " +
         std::to_string(exitCode) + "\n";
}

}  // namespace WendrelSign
