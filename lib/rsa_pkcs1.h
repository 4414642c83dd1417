// RSA-2048 signature check in the PKCS#1 v1.5 form with SHA-256 (public exponent 65537).
#pragma once
#include "lib/rsa256.h"
#include "lib/sha256.h"

// TRUE when Signature (most significant byte first) is a valid signature of the SHA-256
// digest Digest under the public modulus Modulus (most significant byte first).
BOOLEAN RsaPkcs1Sha256Verify(const UINT8 Modulus[RSA2048_SIZE], const UINT8 Signature[RSA2048_SIZE],
                             const UINT8 Digest[SHA256_DIGEST_SIZE]);
