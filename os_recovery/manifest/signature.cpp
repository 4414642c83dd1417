// The digest of recovered files and the four byte-order tries of the manifest signature.
// The crypto service is looked for on first use, and again while it is absent.
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "os_recovery/manifest/signature.h"
#include "os_recovery/transfer/errors.h"
#include "velk/crypto_services.h"

namespace {

constinit ProtocolCache mCryptoServices = {&CRYPTO_SERVICES_PROTOCOL_GUID};

// A pool copy of Size bytes in the opposite order.
PoolPtr<UINT8> Reversed(const UINT8* Bytes, UINTN Size) {
  PoolPtr<UINT8> copy(static_cast<UINT8*>(AllocatePool(Size)));
  if (copy) {
    for (UINTN i = 0; i < Size; ++i) copy[i] = Bytes[Size - 1 - i];
  }
  return copy;
}

EFI_STATUS Verify(CRYPTO_SERVICES_PROTOCOL* Crypto, const UINT8* Manifest, UINTN ManifestSize, const UINT8* Key,
                  const UINT8* Signature, UINTN SignatureSize) {
  if (Crypto == nullptr || Crypto->VerifySignature == nullptr) return EFI_UNSUPPORTED;
  VOID* data[1] = {const_cast<UINT8*>(Manifest)};
  UINTN dataSize[1] = {ManifestSize};
  return Crypto->VerifySignature(data, dataSize, 1, const_cast<UINT8*>(Key), RECOVERY_SIGNING_KEY_SIZE,
                                 const_cast<UINT8*>(Signature), SignatureSize, CRYPTO_HASH_SHA256);
}

}  // namespace

EFI_STATUS HashRecoveryData(const VOID* Data, UINTN Size, UINT8* Digest) {
  if ((Data == nullptr && Size != 0) || Digest == nullptr) return EFI_INVALID_PARAMETER;
  auto* crypto = LocateCached<CRYPTO_SERVICES_PROTOCOL>(mCryptoServices);
  if (crypto == nullptr || crypto->Hash == nullptr) return EFI_NOT_FOUND;
  UINT8 empty = 0;
  UINTN digestSize = RECOVERY_DIGEST_SIZE;
  EFI_STATUS status = crypto->Hash(CRYPTO_HASH_SHA256, Data != nullptr ? const_cast<VOID*>(Data) : &empty, Size,
                                   Digest, &digestSize);
  if (EFI_ERROR(status)) return status;
  return digestSize == RECOVERY_DIGEST_SIZE ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS VerifyManifestSignature(const UINT8* Manifest, UINTN ManifestSize, const UINT8* Signature,
                                   UINTN SignatureSize, const UINT8* Key) {
  if (Manifest == nullptr || ManifestSize == 0 || Signature == nullptr || SignatureSize == 0 || Key == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto* crypto = LocateCached<CRYPTO_SERVICES_PROTOCOL>(mCryptoServices);
  PoolPtr<UINT8> reversedKey = Reversed(Key, RECOVERY_SIGNING_KEY_SIZE);
  PoolPtr<UINT8> reversedSignature = Reversed(Signature, SignatureSize);
  if (!reversedKey || !reversedSignature) return EFI_OUT_OF_RESOURCES;
  const struct {
    const UINT8* key;
    const UINT8* signature;
  } tries[] = {{Key, Signature},
               {reversedKey.Get(), reversedSignature.Get()},
               {Key, reversedSignature.Get()},
               {reversedKey.Get(), Signature}};
  // Only a plain success accepts; a warning from the service is no valid signature.
  for (const auto& attempt : tries) {
    if (Verify(crypto, Manifest, ManifestSize, attempt.key, attempt.signature, SignatureSize) == EFI_SUCCESS) {
      return EFI_SUCCESS;
    }
  }
  return RECOVERY_SIGNATURE_INVALID;
}
