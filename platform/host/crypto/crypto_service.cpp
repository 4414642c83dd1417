/*
 * Offers SHA-256 hashing and RSA-2048 signature checks over OpenSSL, both as a firmware protocol
 * and as plain functions for host code. The protocol functions check their arguments and translate
 * results to EFI statuses, then leave the work to Sha256 and VerifyRsa2048Sha256. No state is kept
 * between calls: keys and contexts are built for each verification and freed by smart pointers on
 * every path.
 */
#include "platform/host/crypto/crypto_service.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "velk/crypto_services.h"

namespace host {
namespace {

constexpr unsigned kPublicExponent = 65537;

// Takes the OpenSSL free function as a template argument, so the deleter has no state and the
// pointers need no constructor argument for it.
template <typename T, void (*Free)(T*)> struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

PkeyPtr PublicKeyFromModulus(const uint8_t* modulus) {
  BnPtr n(BN_bin2bn(modulus, CRYPTO_RSA2048_KEY_SIZE, nullptr));
  BnPtr e(BN_new());
  // Requires the top bit of the modulus to be set: a first byte of 0x7F gives 2047 bits and is
  // refused, 0x80 or more gives 2048.
  if (!n || !e || !BN_set_word(e.get(), kPublicExponent) || BN_num_bits(n.get()) != 2048) return nullptr;
  ParamBldPtr builder(OSSL_PARAM_BLD_new());
  if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
    return nullptr;
  }
  // The builder only refers to the numbers pushed into it, so n and e must stay alive until this
  // call copies them.
  ParamPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    return nullptr;
  }
  // Hands the raw key to its owner; the failure returns above leave before that.
  return PkeyPtr(key);
}

EFI_STATUS EFIAPI GetDigestSize(UINT32 hashAlgorithm, UINTN* digestSize) {
  if (digestSize == nullptr) return EFI_INVALID_PARAMETER;
  if (hashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  *digestSize = CRYPTO_SHA256_DIGEST_SIZE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI VerifySignature(VOID** data, UINTN* dataSize, UINTN count, UINT8* publicKey, UINTN keySize,
                                  UINT8* signature, UINTN signatureSize, UINT32 hashAlgorithm) {
  // Comes before the argument checks, so an unknown algorithm yields EFI_UNSUPPORTED even when
  // pointers are null.
  if (hashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  if (data == nullptr || dataSize == nullptr || count == 0 || publicKey == nullptr || signature == nullptr ||
      keySize != CRYPTO_RSA2048_KEY_SIZE || signatureSize != CRYPTO_RSA2048_SIGNATURE_SIZE) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<std::pair<const void*, size_t>> pieces;
  for (UINTN i = 0; i < count; ++i) {
    // A null piece is accepted only with length 0. The pieces are hashed in order as if they were
    // one buffer.
    if (data[i] == nullptr && dataSize[i] != 0) return EFI_INVALID_PARAMETER;
    pieces.emplace_back(data[i], dataSize[i]);
  }
  // A false result covers an unusable modulus and an OpenSSL error as well as a mismatch, and all
  // of them become EFI_SECURITY_VIOLATION.
  return VerifyRsa2048Sha256(pieces, publicKey, signature) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI Hash(UINT32 hashAlgorithm, VOID* data, UINTN size, UINT8* digest, UINTN* digestSize) {
  if (hashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  if ((data == nullptr && size != 0) || digest == nullptr || digestSize == nullptr) return EFI_INVALID_PARAMETER;
  // Doubles as a size query: a caller passing 0 gets the required size, 32, and
  // EFI_BUFFER_TOO_SMALL. The digest pointer must be non-null even then, because of the check
  // above.
  if (*digestSize < CRYPTO_SHA256_DIGEST_SIZE) {
    *digestSize = CRYPTO_SHA256_DIGEST_SIZE;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Hashed into a separate vector first, so the digest buffer may overlap the input.
  const std::vector<uint8_t> value = Sha256(data, size);
  std::memcpy(digest, value.data(), value.size());
  *digestSize = value.size();
  return EFI_SUCCESS;
}

CRYPTO_SERVICES_PROTOCOL gProtocol = {GetDigestSize, VerifySignature, Hash};

}  // namespace

std::vector<uint8_t> Sha256(const void* data, size_t size) {
  std::vector<uint8_t> digest(CRYPTO_SHA256_DIGEST_SIZE);
  unsigned length = 0;
  // For size 0 the caller's pointer may be null, so a valid one is passed in its place; no byte is
  // read from it.
  if (!EVP_Digest(size != 0 ? data : "", size, digest.data(), &length, EVP_sha256(), nullptr) ||
      length != digest.size()) {
    std::fprintf(stderr, "velk: SHA-256 failed\n");
    // The return type has no room for an error, and an unfinished digest must not pass for a real
    // one.
    std::abort();
  }
  return digest;
}

bool VerifyRsa2048Sha256(const std::vector<std::pair<const void*, size_t>>& data, const uint8_t* modulus,
                         const uint8_t* signature) {
  PkeyPtr key = PublicKeyFromModulus(modulus);
  MdCtxPtr context(EVP_MD_CTX_new());
  // No padding is set because PKCS#1 v1.5 is OpenSSL's default for RSA keys.
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) <= 0) {
    return false;
  }
  for (const auto& [bytes, size] : data) {
    // Empty pieces add nothing to the digest; skipping them keeps their possibly null pointers
    // away from OpenSSL.
    if (size != 0 && EVP_DigestVerifyUpdate(context.get(), bytes, size) <= 0) return false;
  }
  // The result is 1 for a match, 0 for a mismatch and can be negative for other errors, so it has
  // to be compared with 1 and not merely tested for non-zero.
  return EVP_DigestVerifyFinal(context.get(), signature, CRYPTO_RSA2048_SIGNATURE_SIZE) == 1;
}

void InstallCryptoServices(Platform& platform, const CryptoServicesOptions& options) {
  if (!options.install) return;
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &CRYPTO_SERVICES_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the crypto services (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

}  // namespace host
