// Fetching and verifying each source's manifest, and the candidate list ordered by agent
// version that the recovery run walks.
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/manifest/manifest.h"
#include "os_recovery/transfer/transfer.h"

namespace {

constexpr CHAR16 MANIFEST_NAME[] = u"recovery.mft";
constexpr CHAR16 SIGNATURE_NAME[] = u"recovery.sig";
constexpr CHAR8 AGENT_VERSION_TAG[] = "agent_version=";

RECOVERY_CANDIDATE mCandidates[RECOVERY_MAX_CANDIDATES];
UINTN mCandidateCount;

VOID FreeCandidate(RECOVERY_CANDIDATE* Candidate) {
  FreePool(Candidate->Manifest);
  FreePool(Candidate->Signature);
  ZeroMem(Candidate, sizeof(*Candidate));
}

// Fetches both files (the signature only when the manifest came) and checks the signature;
// on success the candidate is added. A missing file counts as missing data.
EFI_STATUS FetchAndVerifyFiles(UINT32 Source) {
  PoolPtr<VOID> manifest, signature;
  UINTN manifestSize = 0, signatureSize = 0;
  EFI_STATUS status = FetchRecoveryFile(Source, MANIFEST_NAME, manifest.OutParam(), &manifestSize);
  if (!EFI_ERROR(status)) status = FetchRecoveryFile(Source, SIGNATURE_NAME, signature.OutParam(), &signatureSize);
  if (Source == RecoverySourceNetwork) RecoveryNetworkBringUp(FALSE);
  if (!manifest || !signature || !mRecoveryRun.SigningKeyPresent) return EFI_INVALID_PARAMETER;

  status = VerifyManifestSignature(static_cast<UINT8*>(manifest.Get()), manifestSize,
                                   static_cast<UINT8*>(signature.Get()), signatureSize, mRecoveryRun.SigningKey);
  if (EFI_ERROR(status)) return status;
  UINT16 version = 0;
  status = ReadAgentVersion(static_cast<UINT8*>(manifest.Get()), manifestSize, &version);
  if (EFI_ERROR(status)) return status;
  return AddRecoveryCandidate(Source, static_cast<UINT8*>(manifest.Release()), manifestSize,
                              static_cast<UINT8*>(signature.Release()), signatureSize, version);
}

}  // namespace

EFI_STATUS ReadAgentVersion(const UINT8* Manifest, UINTN Size, UINT16* Version) {
  if (Manifest == nullptr || Version == nullptr || Size < RECOVERY_MIN_MANIFEST_SIZE) return EFI_INVALID_PARAMETER;
  constexpr UINTN tagLength = sizeof(AGENT_VERSION_TAG) - 1;
  *Version = 0;
  for (UINTN at = 0; at + tagLength <= Size; ++at) {
    if (CompareMem(Manifest + at, AGENT_VERSION_TAG, tagLength) != 0) continue;
    UINT16 value = 0;  // arithmetic modulo 2^16 keeps the low 16 bits of the number
    for (UINTN i = at + tagLength; i < Size && Manifest[i] >= '0' && Manifest[i] <= '9'; ++i) {
      value = static_cast<UINT16>(value * 10 + (Manifest[i] - '0'));
    }
    *Version = value;
    break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS AddRecoveryCandidate(UINT32 Source, UINT8* Manifest, UINTN ManifestSize, UINT8* Signature,
                                UINTN SignatureSize, UINT16 AgentVersion) {
  RECOVERY_CANDIDATE candidate = {Source, Manifest, ManifestSize, AgentVersion, Signature, SignatureSize};
  if (mCandidateCount == RECOVERY_MAX_CANDIDATES) {
    FreeCandidate(&candidate);
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN at = 0;
  while (at < mCandidateCount && mCandidates[at].AgentVersion >= AgentVersion) ++at;
  for (UINTN i = mCandidateCount; i > at; --i) mCandidates[i] = mCandidates[i - 1];
  mCandidates[at] = candidate;
  ++mCandidateCount;
  return EFI_SUCCESS;
}

EFI_STATUS FetchAndVerifySource(UINT32 Source) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Source == RecoverySourceNetwork) {
    status = RecoveryNetworkBringUp(TRUE);
    if (EFI_ERROR(status)) RecoveryNetworkBringUp(FALSE);
  }
  if (!EFI_ERROR(status)) status = FetchAndVerifyFiles(Source);
  if (EFI_ERROR(status)) ReportRecoveryFailure(Source, status);
  return status;
}

RECOVERY_CANDIDATE* FirstRecoveryCandidate() { return mCandidateCount != 0 ? &mCandidates[0] : nullptr; }

RECOVERY_CANDIDATE* NextRecoveryCandidate(const RECOVERY_CANDIDATE* Candidate) {
  if (Candidate < &mCandidates[0] || Candidate >= &mCandidates[mCandidateCount]) return nullptr;
  const UINTN next = static_cast<UINTN>(Candidate - &mCandidates[0]) + 1;
  return next < mCandidateCount ? &mCandidates[next] : nullptr;
}

UINT32 RecoveryCandidateSource(const RECOVERY_CANDIDATE* Candidate) {
  return Candidate != nullptr ? Candidate->Source : RecoverySourceNone;
}

UINT32 RecoveryCandidateAgentVersion(const RECOVERY_CANDIDATE* Candidate) {
  return Candidate != nullptr ? Candidate->AgentVersion : 0;
}

VOID FreeRecoveryCandidates() {
  for (UINTN i = 0; i < mCandidateCount; ++i) FreeCandidate(&mCandidates[i]);
  mCandidateCount = 0;
}
