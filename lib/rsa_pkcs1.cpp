#include "lib/rsa_pkcs1.h"

#include "lib/mem.h"

namespace {

// The DER DigestInfo header that precedes a SHA-256 digest in the signed block.
constexpr UINT8 kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// A / B as big-endian numbers of RSA2048_SIZE bytes.
bool Below(const UINT8* A, const UINT8* B) {
  for (UINTN i = 0; i < RSA2048_SIZE; ++i)
    if (A[i] != B[i]) return A[i] < B[i];
  return false;
}

}  // namespace

BOOLEAN RsaPkcs1Sha256Verify(const UINT8 Modulus[RSA2048_SIZE], const UINT8 Signature[RSA2048_SIZE],
                             const UINT8 Digest[SHA256_DIGEST_SIZE]) {
  // The modulus is a 2048-bit odd number, the signature a number below it.
  if ((Modulus[0] & 0x80) == 0 || (Modulus[RSA2048_SIZE - 1] & 1) == 0 || !Below(Signature, Modulus)) return FALSE;
  UINT8 exponent[RSA2048_SIZE] = {};
  exponent[RSA2048_SIZE - 3] = 0x01;  // 65537
  exponent[RSA2048_SIZE - 1] = 0x01;
  UINT8 block[RSA2048_SIZE];
  Rsa2048ModExp(Signature, exponent, Modulus, block);
  // 00 01 FF .. FF 00 DigestInfo Digest
  constexpr UINTN kTail = sizeof kSha256DigestInfo + SHA256_DIGEST_SIZE;
  constexpr UINTN kSeparator = RSA2048_SIZE - kTail - 1;
  if (block[0] != 0x00 || block[1] != 0x01 || block[kSeparator] != 0x00) return FALSE;
  for (UINTN i = 2; i < kSeparator; ++i)
    if (block[i] != 0xFF) return FALSE;
  return CompareMem(block + kSeparator + 1, kSha256DigestInfo, sizeof kSha256DigestInfo) == 0 &&
         CompareMem(block + kSeparator + 1 + sizeof kSha256DigestInfo, Digest, SHA256_DIGEST_SIZE) == 0;
}
