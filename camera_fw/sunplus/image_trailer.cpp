#include "camera_fw/sunplus/image_trailer.h"

#include "lib/mem.h"

const UINT8 SUNPLUS_TRAILER_MODULUS[RSA256_SIZE] = {
    0xef, 0x9c, 0xfe, 0x58, 0x24, 0x28, 0xed, 0x76, 0x2a, 0x17, 0x96, 0x99, 0xb8, 0xb5, 0x21, 0x2b,
    0x85, 0xdc, 0x5c, 0x69, 0xe0, 0xe7, 0xe2, 0xa1, 0x51, 0x39, 0xe5, 0x7e, 0x4e, 0xed, 0xc7, 0xb1};
const UINT8 SUNPLUS_TRAILER_EXPONENT[RSA256_SIZE] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01};

namespace {
constexpr UINTN kDigestRound = 1024;
constexpr UINTN kTriples = SHA256_DIGEST_SIZE;
}  // namespace

VOID SunplusBodyDigest(ByteSpan Body, UINT8 Digest[SHA256_DIGEST_SIZE]) {
  SHA256_CONTEXT context;
  Sha256Init(&context);
  Sha256Update(&context, Body.Data(), Body.Size());
  UINT8 erased[64];
  SetMem(erased, sizeof(erased), 0xFF);
  for (UINTN rest = (kDigestRound - Body.Size() % kDigestRound) % kDigestRound; rest > 0;) {
    const UINTN take = rest < sizeof(erased) ? rest : sizeof(erased);
    Sha256Update(&context, erased, take);
    rest -= take;
  }
  Sha256Final(&context, Digest);
}

EFI_STATUS SunplusTrailerDigest(ByteSpan Image, UINT8 Expected[SHA256_DIGEST_SIZE]) {
  if (Image.Size() <= SUNPLUS_TRAILER_SIZE) return EFI_INVALID_PARAMETER;
  const UINT8* trailer = Image.Data() + Image.Size() - SUNPLUS_TRAILER_SIZE;
  UINT8 decoded[SUNPLUS_TRAILER_BLOCKS * SUNPLUS_TRAILER_PIECE];
  for (UINTN block = 0; block < SUNPLUS_TRAILER_BLOCKS; ++block) {
    UINT8 plain[RSA256_SIZE];
    Rsa256ModExp(trailer + block * RSA256_SIZE, SUNPLUS_TRAILER_EXPONENT, SUNPLUS_TRAILER_MODULUS, plain);
    if (plain[0] != 0x00 || plain[1] != 0x01) return EFI_SECURITY_VIOLATION;
    CopyMem(decoded + block * SUNPLUS_TRAILER_PIECE, plain + 2, SUNPLUS_TRAILER_PIECE);
  }
  BOOLEAN placed[SHA256_DIGEST_SIZE] = {};
  for (UINTN t = 0; t < kTriples; ++t) {
    const UINT8 value = decoded[1 + 3 * t];
    const UINT8 position = decoded[2 + 3 * t];
    if (position >= SHA256_DIGEST_SIZE || placed[position]) return EFI_SECURITY_VIOLATION;
    placed[position] = TRUE;
    Expected[position] = value;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SunplusVerifyTrailer(ByteSpan Image) {
  UINT8 expected[SHA256_DIGEST_SIZE];
  const EFI_STATUS status = SunplusTrailerDigest(Image, expected);
  if (EFI_ERROR(status)) return status;
  UINT8 actual[SHA256_DIGEST_SIZE];
  SunplusBodyDigest(Image.First(Image.Size() - SUNPLUS_TRAILER_SIZE), actual);
  return CompareMem(expected, actual, sizeof(actual)) == 0 ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

VOID SunplusPlainTrailer(ByteSpan Body, UINT8 Trailer[SUNPLUS_PLAIN_TRAILER_SIZE]) {
  static constexpr UINT8 kMarker[6] = {0x5A, 0xA5, 'E', 'F', 'I', 'X'};
  static constexpr UINT8 kWords[4] = {0x01, 0x00, 0x5A, 0xA5};
  CopyMem(Trailer, kMarker, sizeof(kMarker));
  SunplusBodyDigest(Body, Trailer + sizeof(kMarker));
  CopyMem(Trailer + sizeof(kMarker) + SHA256_DIGEST_SIZE, kWords, sizeof(kWords));
}
