// Recovery candidates (verified manifests) and the file entries of a manifest.
#pragma once
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/manifest/signature.h"
#include "uefi/protocol/regular_expression.h"

constexpr UINTN RECOVERY_MAX_CANDIDATES = 4;
// A manifest this short cannot hold a header and an entry.
constexpr UINTN RECOVERY_MIN_MANIFEST_SIZE = 16;

struct RECOVERY_CANDIDATE {
  UINT32 Source;        // RECOVERY_SOURCE
  UINT8* Manifest;      // pool, owned
  UINT64 ManifestSize;
  UINT16 AgentVersion;  // "agent_version=" of the manifest, 0 when absent
  UINT8* Signature;     // pool, owned
  UINT64 SignatureSize;
};

// ---- Candidates (manifest.cpp) ---------------------------------------------------------
// The decimal number after "agent_version=", truncated to 16 bits (0 when absent).
// EFI_INVALID_PARAMETER for a manifest shorter than RECOVERY_MIN_MANIFEST_SIZE.
EFI_STATUS ReadAgentVersion(const UINT8* Manifest, UINTN Size, UINT16* Version);
// Takes ownership of both buffers (also on failure) and inserts the candidate after every
// one of equal or higher version; EFI_OUT_OF_RESOURCES when the list is full.
EFI_STATUS AddRecoveryCandidate(UINT32 Source, UINT8* Manifest, UINTN ManifestSize, UINT8* Signature,
                                UINTN SignatureSize, UINT16 AgentVersion);

// ---- Entries (manifest/entry.cpp) ------------------------------------------------------
struct RECOVERY_FILE_ENTRY {
  UINT8 Digest[RECOVERY_DIGEST_SIZE];
  CHAR16* Path;       // pool, as written in the manifest
  UINT64 Size;
  UINTN MatchLength;  // characters of manifest text the entry line took
};
// Matches the entry pattern at the very start of Text. EFI_NOT_FOUND when the line there is
// no entry (or no regular-expression service is installed); EFI_BUFFER_TOO_SMALL for a
// digest of more than 64 hexadecimal digits.
EFI_STATUS ParseManifestEntry(const CHAR16* Text, RECOVERY_FILE_ENTRY* Entry);
VOID FreeManifestEntry(RECOVERY_FILE_ENTRY* Entry);
// True when the last component of Path is "BCD" (case-insensitive).
BOOLEAN IsBootStorePath(const CHAR16* Path);
