// The RSA-2048 PKCS#1 v1.5 SHA-256 check the kit's crypto service answers with, against
// signatures made by the project's signing tool.
#include <gtest/gtest.h>

#include <vector>

#include "lib/rsa_pkcs1.h"
#include "tools/sign/recovery_signing.h"

namespace {

TEST(KitSignature, AcceptsTheToolsSignatureAndNothingChanged) {
  const std::vector<uint8_t> data = {'r', 'e', 'c', 'o', 'v', 'e', 'r', 'y', '\n'};
  std::vector<uint8_t> signature = recovery_signing::Sign(data, VELK_TEST_SIGNING_KEY);
  std::vector<uint8_t> key = recovery_signing::PublicKeyBlock(VELK_TEST_SIGNING_KEY);
  ASSERT_EQ(signature.size(), RSA2048_SIZE);
  ASSERT_EQ(key.size(), RSA2048_SIZE);
  UINT8 digest[SHA256_DIGEST_SIZE];
  Sha256(data.data(), data.size(), digest);
  EXPECT_TRUE(RsaPkcs1Sha256Verify(key.data(), signature.data(), digest));

  UINT8 other[SHA256_DIGEST_SIZE];
  std::vector<uint8_t> changed = data;
  changed[0] ^= 1;
  Sha256(changed.data(), changed.size(), other);
  EXPECT_FALSE(RsaPkcs1Sha256Verify(key.data(), signature.data(), other)) << "other data";
  signature[100] ^= 0x10;
  EXPECT_FALSE(RsaPkcs1Sha256Verify(key.data(), signature.data(), digest)) << "a changed signature";
  signature[100] ^= 0x10;
  key[RSA2048_SIZE - 1] ^= 0x02;  // still odd, another modulus
  EXPECT_FALSE(RsaPkcs1Sha256Verify(key.data(), signature.data(), digest)) << "another key";
  key[RSA2048_SIZE - 1] ^= 0x02;
  std::vector<uint8_t> tooLarge(RSA2048_SIZE, 0xFF);  // at or above the modulus
  EXPECT_FALSE(RsaPkcs1Sha256Verify(key.data(), tooLarge.data(), digest));
}

}  // namespace
