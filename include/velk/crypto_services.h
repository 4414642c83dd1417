// CRYPTO_SERVICES_PROTOCOL: the platform's digest and signature service. The recovery
// driver hashes every recovered file with it and checks the manifest signature.
//
// Hash algorithm CRYPTO_HASH_SHA256 (2) is SHA-256 (32-byte digests). Signatures are
// RSA-2048 PKCS#1 v1.5 over the SHA-256 digest of the data. The 256-byte public-key block
// is the RSA modulus, most significant byte first; the public exponent is 65537. The
// 256-byte signature is the RSA signature value, most significant byte first.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID CRYPTO_SERVICES_PROTOCOL_GUID = {
    0xebe5f44e, 0xbe74, 0x4a52, {0x96, 0xbe, 0xa0, 0xb9, 0xdf, 0x0a, 0xd0, 0x50}};

constexpr UINT32 CRYPTO_HASH_SHA256 = 2;
constexpr UINTN CRYPTO_SHA256_DIGEST_SIZE = 32;
constexpr UINTN CRYPTO_RSA2048_KEY_SIZE = 256;
constexpr UINTN CRYPTO_RSA2048_SIGNATURE_SIZE = 256;

// *DigestSize: the digest length of HashAlgorithm; EFI_UNSUPPORTED for an unknown algorithm.
typedef EFI_STATUS(EFIAPI* CRYPTO_SERVICES_GET_DIGEST_SIZE)(UINT32 HashAlgorithm, UINTN* DigestSize);
// EFI_SUCCESS when Signature is valid for the concatenation of the Count data pieces
// (Data[i], DataSize[i]) under PublicKey; EFI_SECURITY_VIOLATION when it is not;
// EFI_INVALID_PARAMETER for missing pieces or a key or signature of the wrong size;
// EFI_UNSUPPORTED for an unknown algorithm.
typedef EFI_STATUS(EFIAPI* CRYPTO_SERVICES_VERIFY_SIGNATURE)(VOID** Data, UINTN* DataSize, UINTN Count,
                                                             UINT8* PublicKey, UINTN KeySize, UINT8* Signature,
                                                             UINTN SignatureSize, UINT32 HashAlgorithm);
// In: *DigestSize = room at Digest; out: the digest length. EFI_BUFFER_TOO_SMALL when the
// room is short (with the needed length in *DigestSize).
typedef EFI_STATUS(EFIAPI* CRYPTO_SERVICES_HASH)(UINT32 HashAlgorithm, VOID* Data, UINTN Size, UINT8* Digest,
                                                 UINTN* DigestSize);

struct CRYPTO_SERVICES_PROTOCOL {
  CRYPTO_SERVICES_GET_DIGEST_SIZE GetDigestSize;      // 0
  CRYPTO_SERVICES_VERIFY_SIGNATURE VerifySignature;  // 1
  CRYPTO_SERVICES_HASH Hash;                         // 2
};
static_assert(sizeof(CRYPTO_SERVICES_PROTOCOL) == 3 * 8);
