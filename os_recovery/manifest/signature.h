// Digests and the manifest signature through the platform's CRYPTO_SERVICES_PROTOCOL.
#pragma once
#include "uefi/uefi.h"

constexpr UINTN RECOVERY_DIGEST_SIZE = 32;
constexpr UINTN RECOVERY_SIGNING_KEY_SIZE = 256;

// The 32-byte digest (hash algorithm 2) of Size bytes; EFI_NOT_FOUND without the service.
EFI_STATUS HashRecoveryData(const VOID* Data, UINTN Size, UINT8* Digest);
// Checks Signature over the manifest against the 256-byte key, trying key and signature
// as stored and byte-reversed: (key, sig), (reversed, reversed), (key, reversed sig),
// (reversed key, sig). The first success accepts; four failures give
// RECOVERY_SIGNATURE_INVALID. Missing data: EFI_INVALID_PARAMETER.
EFI_STATUS VerifyManifestSignature(const UINT8* Manifest, UINTN ManifestSize, const UINT8* Signature,
                                   UINTN SignatureSize, const UINT8* Key);
