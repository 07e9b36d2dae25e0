// The signed checksum tail that makes a payload an installer the plug-in accepts.
#pragma once

// The tail is 8192 bytes: "<sha256 hex>\n", "BeginSignature: ", the hexadecimal RSA-SHA256
// (PKCS #1 v1.5) signature of every byte before the marker, "\n", line feeds up to 4096
// bytes, then 4096 zero bytes. The options spoil it in the ways the check must refuse or
// tolerate.
//
//   auto key = WendrelSign::LoadPrivateKey("signing_key1.pem");
//   std::string installer = payload + WendrelSign::MakeSignedTail(payload, *key, {});

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace WendrelSign {

struct TailOptions {
  // Listed before the payload's digest, as given.
  std::vector<std::string> extraChecksums;
  bool omitDigest = false;
  bool upperCaseDigest = false;
  // What follows the signature up to byte 4096: line feeds, or blanks or zero bytes.
  char padding = '\n';
  // Line feeds ahead of the checksums push the marker past byte 4096; the tail stays 8192
  // bytes, all text.
  bool markerBeyondText = false;
  // The digest runs into the marker without a delimiter.
  bool gluedChecksum = false;
};

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Throws std::runtime_error for an unreadable key.
PrivateKey LoadPrivateKey(const std::string& pemFile);

std::string Sha256Hex(std::string_view data);

// Throws std::runtime_error when signing fails or the text outgrows its 4096 bytes.
std::string MakeSignedTail(std::string_view payload, EVP_PKEY& key, const TailOptions& options);

// A "#!/bin/sh" payload that writes "$0", each argument, its working directory and its user
// id, one a line, into `recordFile` and exits with `exitCode` before the shell could reach
// the tail.
std::string MakeRecordingScript(const std::string& recordFile, int exitCode);

}  // namespace WendrelSign
