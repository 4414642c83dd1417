// The recovery's platform components: its configuration (from a firmware-configuration file
// the virtual machine's host passes), digest and signature checks, the local-recovery and
// cancel services, the dialog bracket and the volume-label registry.
#include "lib/fw_cfg.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/rsa_pkcs1.h"
#include "lib/unicode_string.h"
#include "platform/kit/kit.h"
#include "velk/crypto_services.h"
#include "velk/os_recovery.h"
#include "velk/recovery_config.h"
#include "velk/recovery_dialogs.h"

namespace {

// "opt/velk/recovery": configuration flags (8 bytes), trigger flags (8 bytes), then the
// 256-byte signing key (the RSA modulus) of both configuration records.
constexpr const CHAR8 kConfigFile[] = "opt/velk/recovery";
struct KIT_RECOVERY_CONFIG {
  UINT8 ConfigFlags[RECOVERY_CONFIG_FLAGS_SIZE];
  UINT8 TriggerFlags[RECOVERY_CONFIG_FLAGS_SIZE];
  UINT8 SigningKey[RECOVERY_CONFIG_KEY_SIZE];
};
static_assert(sizeof(KIT_RECOVERY_CONFIG) == 272);

constinit KIT_RECOVERY_CONFIG mConfig = {};
constinit BOOLEAN mConfigPresent = FALSE;

// ---- RECOVERY_CONFIG_PROTOCOL -------------------------------------------------------------

CHAR16* EmptyPoolString() { return static_cast<CHAR16*>(AllocateZeroPool(sizeof(CHAR16))); }

// Both records carry the key; this platform has no download server, so user name, password
// and image URL are empty strings (the caller frees them).
EFI_STATUS EFIAPI ReadRecord(UINT8* Record) {
  if (Record == nullptr) return EFI_INVALID_PARAMETER;
  if (!mConfigPresent) return EFI_NOT_FOUND;
  CHAR16* strings[3] = {EmptyPoolString(), EmptyPoolString(), EmptyPoolString()};
  if (strings[0] == nullptr || strings[1] == nullptr || strings[2] == nullptr) {
    for (CHAR16*& s : strings) FreePool(s);
    return EFI_OUT_OF_RESOURCES;
  }
  CopyMem(Record + RECOVERY_CONFIG_KEY_OFFSET, mConfig.SigningKey, RECOVERY_CONFIG_KEY_SIZE);
  CopyMem(Record + RECOVERY_CONFIG_USER_NAME_OFFSET, &strings[0], sizeof(CHAR16*));
  CopyMem(Record + RECOVERY_CONFIG_PASSWORD_OFFSET, &strings[1], sizeof(CHAR16*));
  CopyMem(Record + RECOVERY_CONFIG_IMAGE_URL_OFFSET, &strings[2], sizeof(CHAR16*));
  return EFI_SUCCESS;
}

// No failover repositories on this platform.
EFI_STATUS EFIAPI ReadFailoverMask(UINT8* Buffer) {
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  ZeroMem(Buffer, RECOVERY_CONFIG_FAILOVER_MASK_SIZE);
  return EFI_SUCCESS;
}

EFI_STATUS ReadFlags(const UINT8* Flags, UINT8* Buffer, UINTN Size) {
  if (Buffer == nullptr || Size < RECOVERY_CONFIG_FLAGS_SIZE) return EFI_INVALID_PARAMETER;
  if (!mConfigPresent) return EFI_NOT_FOUND;
  CopyMem(Buffer, Flags, RECOVERY_CONFIG_FLAGS_SIZE);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadTriggerFlags(UINT8* Buffer, UINTN Size) { return ReadFlags(mConfig.TriggerFlags, Buffer, Size); }
EFI_STATUS EFIAPI ReadConfigFlags(UINT8* Buffer, UINTN Size) { return ReadFlags(mConfig.ConfigFlags, Buffer, Size); }
EFI_STATUS EFIAPI ConfigReserved() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ReadFailoverEntry(UINTN Kind, UINTN, UINT8* Entry) {
  if (Entry == nullptr || Kind != RECOVERY_FAILOVER_KIND) return EFI_INVALID_PARAMETER;
  return EFI_NOT_FOUND;
}

constinit RECOVERY_CONFIG_PROTOCOL mRecoveryConfig = {ReadRecord,       ReadRecord,      ReadFailoverMask,
                                                      ReadTriggerFlags, ReadConfigFlags, ConfigReserved,
                                                      ReadFailoverEntry};

// ---- CRYPTO_SERVICES_PROTOCOL -------------------------------------------------------------

EFI_STATUS EFIAPI GetDigestSize(UINT32 HashAlgorithm, UINTN* DigestSize) {
  if (DigestSize == nullptr) return EFI_INVALID_PARAMETER;
  if (HashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  *DigestSize = CRYPTO_SHA256_DIGEST_SIZE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI VerifySignature(VOID** Data, UINTN* DataSize, UINTN Count, UINT8* PublicKey, UINTN KeySize,
                                  UINT8* Signature, UINTN SignatureSize, UINT32 HashAlgorithm) {
  if (HashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  if (Data == nullptr || DataSize == nullptr || Count == 0 || PublicKey == nullptr || Signature == nullptr ||
      KeySize != CRYPTO_RSA2048_KEY_SIZE || SignatureSize != CRYPTO_RSA2048_SIGNATURE_SIZE)
    return EFI_INVALID_PARAMETER;
  SHA256_CONTEXT context;
  Sha256Init(&context);
  for (UINTN i = 0; i < Count; ++i) {
    if (Data[i] == nullptr && DataSize[i] != 0) return EFI_INVALID_PARAMETER;
    Sha256Update(&context, Data[i], DataSize[i]);
  }
  UINT8 digest[SHA256_DIGEST_SIZE];
  Sha256Final(&context, digest);
  return RsaPkcs1Sha256Verify(PublicKey, Signature, digest) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI Hash(UINT32 HashAlgorithm, VOID* Data, UINTN Size, UINT8* Digest, UINTN* DigestSize) {
  if (HashAlgorithm != CRYPTO_HASH_SHA256) return EFI_UNSUPPORTED;
  if ((Data == nullptr && Size != 0) || DigestSize == nullptr) return EFI_INVALID_PARAMETER;
  if (*DigestSize < CRYPTO_SHA256_DIGEST_SIZE || Digest == nullptr) {
    *DigestSize = CRYPTO_SHA256_DIGEST_SIZE;
    return EFI_BUFFER_TOO_SMALL;
  }
  Sha256(Data, Size, Digest);
  *DigestSize = CRYPTO_SHA256_DIGEST_SIZE;
  return EFI_SUCCESS;
}

constinit CRYPTO_SERVICES_PROTOCOL mCrypto = {GetDigestSize, VerifySignature, Hash};

// ---- Local recovery, cancel, dialog bracket -----------------------------------------------

// This platform keeps no recovery image of its own to fall back to.
EFI_STATUS EFIAPI StartLocalRecovery(UINT32, UINT8*) { return EFI_NOT_FOUND; }
constinit LOCAL_RECOVERY_PROTOCOL mLocalRecovery = {StartLocalRecovery};

EFI_STATUS EFIAPI CancelReserved() { return EFI_UNSUPPORTED; }
// Nothing of the platform's own is under way to stop: the cancel may go on.
EFI_STATUS EFIAPI ConfirmCancel() { return EFI_SUCCESS; }
constinit RECOVERY_CANCEL_PROTOCOL mRecoveryCancel = {{CancelReserved, CancelReserved, CancelReserved, CancelReserved},
                                                      ConfirmCancel};

// The platform has no windows of its own that a driver's dialog would have to pause; the
// bracket only checks that each window names its owner.
EFI_STATUS EFIAPI BracketMark(const EFI_GUID* Owner) { return Owner != nullptr ? EFI_SUCCESS : EFI_INVALID_PARAMETER; }
constinit DIALOG_BRACKET_PROTOCOL mDialogBracket = {BracketMark, BracketMark};

// ---- LABEL_FILTER_PROTOCOL ----------------------------------------------------------------

constexpr UINTN kMaxLabels = 8;
constexpr UINTN kMaxLabelChars = 36;  // a FAT or NTFS volume label, with room to spare
constinit CHAR16 mLabels[kMaxLabels][kMaxLabelChars + 1] = {};
constinit UINTN mLabelCount = 0;

BOOLEAN EFIAPI IsLabelRegistered(CHAR16* Label) {
  if (Label == nullptr) return FALSE;
  for (UINTN i = 0; i < mLabelCount; ++i)
    if (StrCmp(mLabels[i], Label) == 0) return TRUE;
  return FALSE;
}

EFI_STATUS EFIAPI RegisterLabel(CHAR16* Label, UINTN CharsWithNul) {
  if (Label == nullptr || CharsWithNul < 2 || CharsWithNul > kMaxLabelChars + 1 || Label[CharsWithNul - 1] != u'\0' ||
      StrLen(Label) != CharsWithNul - 1)
    return EFI_INVALID_PARAMETER;
  if (IsLabelRegistered(Label)) return EFI_SUCCESS;
  if (mLabelCount == kMaxLabels) return EFI_OUT_OF_RESOURCES;
  CopyMem(mLabels[mLabelCount++], Label, CharsWithNul * sizeof(CHAR16));
  return EFI_SUCCESS;
}

constinit LABEL_FILTER_PROTOCOL mLabelFilter = {RegisterLabel, IsLabelRegistered};

}  // namespace

EFI_STATUS InstallKitRecoveryServices() {
  CHAR8 file[sizeof(KIT_RECOVERY_CONFIG) + 1];
  const UINTN size = FwCfgReadFile(kConfigFile, file, sizeof file);
  // A file of another size is a host's mistake: the platform then has no recovery configuration.
  mConfigPresent = size == sizeof(KIT_RECOVERY_CONFIG);
  if (mConfigPresent) CopyMem(&mConfig, file, sizeof mConfig);
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(
      &handle, &RECOVERY_CONFIG_PROTOCOL_GUID, &mRecoveryConfig, &CRYPTO_SERVICES_PROTOCOL_GUID, &mCrypto,
      &LOCAL_RECOVERY_PROTOCOL_GUID, &mLocalRecovery, &RECOVERY_CANCEL_PROTOCOL_GUID, &mRecoveryCancel,
      &DIALOG_BRACKET_PROTOCOL_GUID, &mDialogBracket, &LABEL_FILTER_PROTOCOL_GUID, &mLabelFilter, nullptr);
}
