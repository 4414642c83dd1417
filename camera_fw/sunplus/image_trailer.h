// The signature trailer of secure-layout images: the last 160 bytes are five 32-byte blocks,
// each raised to the public exponent modulo the fixed 256-bit modulus. Each result is
// 0x00 0x01 followed by 30 bytes; bytes 1..96 of the 150 decoded bytes are (value,
// position, filler) triples that place the 32 bytes of the expected SHA-256 digest of the
// image body. The body's digest covers its length rounded up to whole kilobytes, the extra
// bytes taken as 0xFF (erased flash).
#pragma once
#include "lib/rsa256.h"
#include "lib/sha256.h"
#include "lib/span.h"

constexpr UINTN SUNPLUS_TRAILER_SIZE = 160;
constexpr UINTN SUNPLUS_TRAILER_BLOCKS = 5;
constexpr UINTN SUNPLUS_TRAILER_PIECE = 30;  // decoded bytes per block
extern const UINT8 SUNPLUS_TRAILER_MODULUS[RSA256_SIZE];
extern const UINT8 SUNPLUS_TRAILER_EXPONENT[RSA256_SIZE];

// SHA-256 of Body padded with 0xFF to a multiple of 1024 bytes.
VOID SunplusBodyDigest(ByteSpan Body, UINT8 Digest[SHA256_DIGEST_SIZE]);
// The digest the trailer of Image promises. EFI_INVALID_PARAMETER for an image too short to
// carry one; EFI_SECURITY_VIOLATION when a block does not decode or the triples do not
// place every digest byte exactly once.
EFI_STATUS SunplusTrailerDigest(ByteSpan Image, UINT8 Expected[SHA256_DIGEST_SIZE]);
// The trailer matches the body (everything before it); EFI_SECURITY_VIOLATION when not.
EFI_STATUS SunplusVerifyTrailer(ByteSpan Image);

// The trailer appended to a body programmed without the secure layout: two marker bytes,
// "EFIX", the body's digest and two fixed words.
constexpr UINTN SUNPLUS_PLAIN_TRAILER_SIZE = 2 + 4 + SHA256_DIGEST_SIZE + 4;
VOID SunplusPlainTrailer(ByteSpan Body, UINT8 Trailer[SUNPLUS_PLAIN_TRAILER_SIZE]);
