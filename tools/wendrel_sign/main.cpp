// wendrel_sign: appends the signed checksum tail to an installer, or makes the test payload.
//
//   wendrel_sign [options] PRIVATE_KEY.pem PAYLOAD OUTPUT
//     --extra-checksum HEX   list HEX before the payload's digest (repeatable)
//     --omit-digest          do not list the payload's digest
//     --upper-case           list the digest in upper case
//     --nul-padding          zero bytes right after the signature
//     --marker-beyond-text   push the marker past byte 4096 of the tail
//     --glued-checksum       no delimiter between the digest and the marker
//   wendrel_sign --recording-script RECORD_FILE EXIT_CODE OUTPUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/wendrel_sign/signed_tail.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

int Usage() {
  std::cerr << "usage: wendrel_sign [--extra-checksum HEX]... [--omit-digest] [--upper-case]\n"
               "         [--nul-padding] [--marker-beyond-text] [--glued-checksum]\n"
               "         PRIVATE_KEY.pem PAYLOAD OUTPUT\n"
               "       wendrel_sign --recording-script RECORD_FILE EXIT_CODE OUTPUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--recording-script") {
      if (args.size() != 4) return Usage();
      WriteFile(args[3], WendrelSign::MakeRecordingScript(args[1], std::stoi(args[2])));
      return 0;
    }
    WendrelSign::TailOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (arg == "--extra-checksum" && i + 1 < args.size()) {
        options.extraChecksums.push_back(args[++i]);
      } else if (arg == "--omit-digest") {
        options.omitDigest = true;
      } else if (arg == "--upper-case") {
        options.upperCaseDigest = true;
      } else if (arg == "--nul-padding") {
        options.padding = '\0';
      } else if (arg == "--marker-beyond-text") {
        options.markerBeyondText = true;
      } else if (arg == "--glued-checksum") {
        options.gluedChecksum = true;
      } else if (arg.starts_with("--")) {
        return Usage();
      } else {
        positional.push_back(arg);
      }
    }
    if (positional.size() != 3) return Usage();
    auto key = WendrelSign::LoadPrivateKey(positional[0]);
    const std::string payload = ReadFile(positional[1]);
    WriteFile(positional[2], payload + WendrelSign::MakeSignedTail(payload, *key, options));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "wendrel_sign: " << error.what() << "\n";
    return 1;
  }
}
