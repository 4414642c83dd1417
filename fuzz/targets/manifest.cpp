// A recovery manifest and its signature as the recovery driver reads them after a fetch:
// the signature checked against a signing key, the agent version read, the candidate list
// filled, and the file entries matched line by line as the install walks them, each
// entry's path checked and turned into a volume path.
// Input: the signature (its length in the first two bytes, at most 512), then the manifest.
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/pool.h"
#include "os_recovery/manifest/manifest.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/transfer/volume_files.h"
#include "platform/host/crypto/crypto_service.h"
#include "platform/host/regex/regex_service.h"

namespace {

// The manifest as text up to its first NUL, the way the install reads it.
std::vector<CHAR16> ManifestText(const std::vector<UINT8>& manifest) {
  std::vector<CHAR16> text;
  for (UINT8 byte : manifest) {
    if (byte == 0) break;
    text.push_back(byte);
  }
  text.push_back(0);
  return text;
}

void WalkEntries(const CHAR16* position) {
  for (int entries = 0; entries < 256; ++entries) {
    RECOVERY_FILE_ENTRY entry = {};
    const EFI_STATUS status = ParseManifestEntry(position, &entry);
    if (status == EFI_NOT_FOUND) return;
    if (!EFI_ERROR(status)) {
      IsBootStorePath(entry.Path);
      if (!EFI_ERROR(CheckRecoveryPath(entry.Path))) {
        CHAR16* volumePath = nullptr;
        if (!EFI_ERROR(MakeVolumePath(entry.Path, &volumePath))) FreePool(volumePath);
      }
    }
    FreeManifestEntry(&entry);
    if (EFI_ERROR(status) || entry.MatchLength == 0) return;
    position += entry.MatchLength;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::InputReader input(data, size);
  const size_t signatureSize = input.U16() % 513;
  std::vector<UINT8> signature = input.Take(signatureSize);
  std::vector<UINT8> manifest = input.Rest();

  fuzz::FuzzPlatform platform;
  host::InstallRegexService(*platform);
  host::InstallCryptoServices(*platform);
  UINT8 key[RECOVERY_SIGNING_KEY_SIZE];
  for (UINTN i = 0; i < sizeof(key); ++i) key[i] = static_cast<UINT8>(0xC3 ^ i);
  VerifyManifestSignature(manifest.data(), manifest.size(), signature.data(), signature.size(), key);

  UINT16 version = 0;
  if (!EFI_ERROR(ReadAgentVersion(manifest.data(), manifest.size(), &version))) {
    auto* manifestCopy = static_cast<UINT8*>(AllocateCopyPool(manifest.size(), manifest.data()));
    std::vector<UINT8> signatureBytes = signature;
    signatureBytes.push_back(0);  // a pool copy even of an empty signature
    auto* signatureCopy = static_cast<UINT8*>(AllocateCopyPool(signatureBytes.size(), signatureBytes.data()));
    AddRecoveryCandidate(RecoverySourceLocalDrive, manifestCopy, manifest.size(), signatureCopy, signature.size(),
                         version);
  }
  // Entries start on the line after the header line.
  const std::vector<CHAR16> text = ManifestText(manifest);
  const CHAR16* entries = text.data();
  while (*entries != 0 && *entries != u'\n') ++entries;
  if (*entries != 0) WalkEntries(entries + 1);
  FreeRecoveryCandidates();
  return 0;
}
