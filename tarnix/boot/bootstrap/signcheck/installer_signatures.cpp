// The streaming copy of a signed installer and the check of its checksum tail.
#define COMMON_SOURCE_NAME "tarnix/boot/bootstrap/signcheck/installer_signatures"

#include "tarnix/boot/bootstrap/signcheck/installer_signatures.h"

#include <array>
#include <vector>

#include "core/file/memfile.h"
#include "core/include/file/file_error.h"
#include "tarnix/boot/bootstrap/signcheck/signing_keys.h"

namespace Tarnix::Bootstrap {
namespace {

// The whole block, or the target's failure: its own, or NoSpace for a short write.
Common::Error WriteBlock(o_file& target, const unsigned char* data, std::uint64_t size) {
  if (size == 0) return Common::Success;
  std::uint64_t written = 0;
  target.Write(data, size, written);
  if (written < size && target.GetLastError().IsSuccess()) {
    return MakeFileError(FileErrorCode::NoSpace, ERROR_LOCATION_AT("Write", __LINE__));
  }
  return TakeLastError(target);
}

Common::Error SignatureCheckFailed(std::uint32_t line) {
  return MakeFileError(FileErrorCode::BadData, ERROR_LOCATION_AT("CopySignedInstaller", line));
}

}  // namespace

Common::Error CopyVerifiedInstaller(ri_file& source, o_file& target) {
  auto loader = CreateChecksumsLoader();
  for (const auto& key : Detail::BuiltInSigningKeys()) {
    loader->AddPublicKey(kRsaPublicKeyDer, std::vector<unsigned char>(key.begin(), key.end()));
  }
  auto verifier = CreateSignatureVerifier({});
  return CopySignedInstaller(source, target, *verifier, *loader);
}

Common::Error CopySignedInstaller(ri_file& source, o_file& target, SignatureVerifier& verifier,
                                  ChecksumsLoader& loader) {
  // The block read last may hold tail bytes that only the next read reveals, so it waits in
  // its buffer while the next block goes into the other one.
  std::array<std::vector<unsigned char>, 2> buffers{
      std::vector<unsigned char>(kInstallerBlockSize),
      std::vector<unsigned char>(kInstallerBlockSize)};
  auto tail = CreateMemoryFile();
  for (std::uint64_t block = 0;; ++block) {
    const unsigned char* previous = block > 0 ? buffers[(block - 1) % 2].data() : nullptr;
    unsigned char* current = buffers[block % 2].data();
    std::uint64_t count = 0;
    if (!source.Read(current, kInstallerBlockSize, count)) {
      return TakeFailure(source, ERROR_LOCATION_AT("CopySignedInstaller", __LINE__));
    }
    if (Common::Error error = WriteBlock(target, current, count); !error.IsSuccess()) {
      return error;
    }
    if (block == 0 && count < kSignedTailSize) return SignatureCheckFailed(__LINE__);
    if (count == kInstallerBlockSize) {
      if (previous) verifier.Update(previous, kInstallerBlockSize);
      continue;
    }
    Common::Error error;
    if (count >= kSignedTailSize) {
      if (previous) verifier.Update(previous, kInstallerBlockSize);
      verifier.Update(current, count - kSignedTailSize);
      error = WriteBlock(*tail, current + count - kSignedTailSize, kSignedTailSize);
    } else {
      // The first block held the tail's size at least, so a previous full block exists.
      const std::uint64_t inPrevious = kSignedTailSize - count;
      verifier.Update(previous, kInstallerBlockSize - inPrevious);
      error = WriteBlock(*tail, previous + kInstallerBlockSize - inPrevious, inPrevious);
      if (error.IsSuccess()) error = WriteBlock(*tail, current, count);
    }
    if (!error.IsSuccess()) return error;
    break;
  }
  tail->Truncate(kSignaturesTextSize);
  tail->Rewind();
  ChecksumList checksums;
  if (Common::Error loaded = loader.LoadAndVerify(*tail, checksums); !loaded.IsSuccess()) {
    Common::Error error = SignatureCheckFailed(__LINE__);
    error.AddSubError(loaded);
    return error;
  }
  verifier.SetChecksums(checksums);
  return verifier.Verify() ? Common::Success : SignatureCheckFailed(__LINE__);
}

}  // namespace Tarnix::Bootstrap
