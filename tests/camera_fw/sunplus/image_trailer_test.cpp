// The digest and signature routines behind signed second-family images.
#include "camera_fw/sunplus/image_trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tests/camera_fw/sunplus/image.h"

namespace {

ByteSpan SpanOf(const Image& image) { return ByteSpan(image.data(), image.size()); }

TEST(Sha256, KnownDigestsAndPiecewiseInput) {
  UINT8 digest[32];
  Sha256("abc", 3, digest);
  const UINT8 abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                         0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                         0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(std::memcmp(digest, abc, 32), 0);
  const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // 56 bytes: padding spills
  Sha256(two, std::strlen(two), digest);
  const UINT8 twoDigest[4] = {0x24, 0x8d, 0x6a, 0x61};
  EXPECT_EQ(std::memcmp(digest, twoDigest, 4), 0);

  Image data(3000);
  std::iota(data.begin(), data.end(), 0);
  SHA256_CONTEXT context;
  Sha256Init(&context);
  Sha256Update(&context, data.data(), 7);
  Sha256Update(&context, data.data() + 7, 1000);
  Sha256Update(&context, data.data() + 1007, data.size() - 1007);
  UINT8 pieces[32];
  Sha256Final(&context, pieces);
  Sha256(data.data(), data.size(), digest);
  EXPECT_EQ(std::memcmp(digest, pieces, 32), 0);

  // The body digest rounds up to whole kilobytes with erased bytes.
  Image padded = data;
  padded.resize(3072, 0xFF);
  SunplusBodyDigest(SpanOf(data), pieces);
  Sha256(padded.data(), padded.size(), digest);
  EXPECT_EQ(std::memcmp(digest, pieces, 32), 0);
}

TEST(ImageTrailer, SignedImagesVerifyAndEveryTamperingIsRefused) {
  Image body(5000);
  std::iota(body.begin(), body.end(), 7);
  const Image good = SignImage(body);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(good)), EFI_SUCCESS);
  std::vector<UINT8> shuffled(32);
  for (UINT8 i = 0; i < 32; ++i) shuffled[i] = static_cast<UINT8>((i * 7) % 32);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(SignImage(body, shuffled))), EFI_SUCCESS) << "triples in any order";

  Image changedBody = good;
  changedBody[100] ^= 1;
  Image changedTrailer = good;
  changedTrailer[good.size() - 40] ^= 1;
  std::vector<UINT8> twice(32);
  std::iota(twice.begin(), twice.end(), 0);
  twice[5] = 4;  // position 4 placed twice, 5 never
  std::vector<UINT8> outside = twice;
  outside[5] = 40;
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(changedBody)), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(changedTrailer)), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(SignImage(body, twice))), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(SignImage(body, outside))), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(SunplusVerifyTrailer(SpanOf(Image(160, 0))), EFI_INVALID_PARAMETER);
}

}  // namespace
