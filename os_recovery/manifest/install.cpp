// Installing a candidate onto the RAM-disk volume: every file of its manifest is fetched,
// checked against its digest, written, read back and checked again.
#include "lib/cxx.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/manifest/manifest.h"
#include "os_recovery/transfer/transfer.h"
#include "os_recovery/transfer/errors.h"
#include "os_recovery/transfer/volume_files.h"

namespace {

constexpr CHAR16 BOOT_STORE_BACKUP_PATH[] = u"efi\\microsoft\\boot\\velk_bcd";

struct InstallContext {
  EFI_FILE_PROTOCOL* root;  // of the RAM-disk volume
  UINT32 source;
  UINT32 trigger;
  // Written files are read back into one buffer kept from file to file: a fresh one per
  // file costs a page fault per page.
  VOID* readBack;
  UINTN readBackCapacity;
};

// The manifest as CHAR16 text, up to its first NUL (pool).
CHAR16* ManifestText(const RECOVERY_CANDIDATE* Candidate) {
  UINTN length = 0;
  while (length < Candidate->ManifestSize && Candidate->Manifest[length] != 0) ++length;
  CHAR16* text = static_cast<CHAR16*>(AllocatePool((length + 1) * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) text[i] = Candidate->Manifest[i];
  text[length] = 0;
  return text;
}

bool DigestMatches(const VOID* Data, UINTN Size, const UINT8* Expected) {
  UINT8 digest[RECOVERY_DIGEST_SIZE];
  return !EFI_ERROR(HashRecoveryData(Data, Size, digest)) && CompareMem(digest, Expected, sizeof(digest)) == 0;
}

// Fetches the entry's file and checks its digest.
EFI_STATUS FetchVerified(const InstallContext& Context, const RECOVERY_FILE_ENTRY& Entry, PoolPtr<VOID>& Data,
                         UINTN* Size) {
  EFI_STATUS status = CreateDirectories(Entry.Path, Context.root);
  if (EFI_ERROR(status)) return status;
  *Size = static_cast<UINTN>(Entry.Size);
  status = FetchRecoveryFileForTrigger(Context.source, Entry.Path, Data.OutParam(), Size, Context.trigger);
  if (EFI_ERROR(status)) return status;
  return DigestMatches(Data.Get(), *Size, Entry.Digest) ? EFI_SUCCESS : RECOVERY_FILE_DIGEST_BAD;
}

// A damaged boot store on the "RK_AED" volume is replaced by its backup when the backup
// carries the manifest's digest; the backup's bytes then stand in for the fetched file.
EFI_STATUS RepairBootStore(const RECOVERY_FILE_ENTRY& Entry, const CHAR16* VolumePath, PoolPtr<VOID>& Data,
                           UINTN* Size) {
  EFI_HANDLE volume = nullptr;
  EFI_STATUS status = FindLocalRecoveryVolume(&volume);
  if (EFI_ERROR(status)) return status;
  PoolPtr<VOID> backup;
  UINTN backupSize = 0;
  status = ReadVolumeFile(volume, BOOT_STORE_BACKUP_PATH, backup.OutParam(), &backupSize, 0);
  if (EFI_ERROR(status)) return status;
  if (!DigestMatches(backup.Get(), backupSize, Entry.Digest)) return RECOVERY_FILE_DIGEST_BAD;
  EFI_FILE_PROTOCOL* root = nullptr;
  if (!EFI_ERROR(OpenVolumeRoot(volume, &root))) {
    EFI_FILE_PROTOCOL* damaged = nullptr;
    if (!EFI_ERROR(root->Open(root, &damaged, VolumePath, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
      damaged->Delete(damaged);
    }
    WriteFileAt(root, VolumePath, backup.Get(), backupSize);
    root->Close(root);
  }
  Data = velk::move(backup);
  *Size = backupSize;
  return EFI_SUCCESS;
}

EFI_STATUS InstallEntry(InstallContext& Context, const RECOVERY_FILE_ENTRY& Entry) {
  // Paths are outside input: the firmware-image store and anything outside the volume are
  // refused before anything is fetched or repaired.
  if (RecoveryPathOverlaps(Entry.Path, RECOVERY_PROTECTED_PATH) || EFI_ERROR(CheckRecoveryPath(Entry.Path))) {
    return EFI_SECURITY_VIOLATION;
  }
  PoolPtr<CHAR16> volumePath;
  EFI_STATUS status = MakeVolumePath(Entry.Path, volumePath.OutParam());
  if (EFI_ERROR(status)) return status;
  PoolPtr<VOID> data;
  UINTN size = 0;
  status = FetchVerified(Context, Entry, data, &size);
  if (EFI_ERROR(status) && Context.source == RecoverySourceLocalDrive && IsBootStorePath(Entry.Path)) {
    PoolPtr<VOID> repaired;
    UINTN repairedSize = 0;
    if (!EFI_ERROR(RepairBootStore(Entry, volumePath.Get(), repaired, &repairedSize))) {
      data = velk::move(repaired);
      size = repairedSize;
      status = EFI_SUCCESS;
    }
  }
  if (EFI_ERROR(status)) return status;

  if (EFI_ERROR(WriteFileAt(Context.root, volumePath.Get(), data.Get(), size))) return RECOVERY_FILE_WRITE_FAILED;
  UINTN writtenSize = 0;
  if (EFI_ERROR(ReadFileInto(Context.root, volumePath.Get(), &Context.readBack, &Context.readBackCapacity,
                             &writtenSize, Entry.Size)) ||
      !DigestMatches(Context.readBack, writtenSize, Entry.Digest)) {
    return RECOVERY_FILE_READ_FAILED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS InstallEntries(InstallContext& Context, const CHAR16* Entries) {
  UINTN installed = 0;
  for (const CHAR16* position = Entries;;) {
    RECOVERY_FILE_ENTRY entry = {};
    EFI_STATUS status = ParseManifestEntry(position, &entry);
    if (status == EFI_NOT_FOUND) return installed != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
    if (!EFI_ERROR(status)) status = InstallEntry(Context, entry);
    FreeManifestEntry(&entry);
    if (EFI_ERROR(status)) return status;
    ++installed;
    position += entry.MatchLength;
  }
}

EFI_STATUS InstallCandidateFiles(EFI_HANDLE Partition, const RECOVERY_CANDIDATE* Candidate, UINT32 Trigger) {
  PoolPtr<CHAR16> text(ManifestText(Candidate));
  if (!text) return EFI_OUT_OF_RESOURCES;
  const CHAR16* entries = text.Get();
  while (*entries != 0 && *entries != u'\n') ++entries;
  if (*entries == 0) return EFI_INVALID_PARAMETER;
  ++entries;

  EFI_STATUS status = WriteVolumeFile(Candidate->Manifest, static_cast<UINTN>(Candidate->ManifestSize), Partition,
                                      u"recovery.mft");
  if (!EFI_ERROR(status)) {
    status = WriteVolumeFile(Candidate->Signature, static_cast<UINTN>(Candidate->SignatureSize), Partition,
                             u"recovery.sig");
  }
  if (EFI_ERROR(status)) return RECOVERY_FILE_WRITE_FAILED;

  const bool network = Candidate->Source == RecoverySourceNetwork;
  if (network) status = RecoveryNetworkBringUp(TRUE);
  EFI_FILE_PROTOCOL* root = nullptr;
  if (!EFI_ERROR(status)) status = OpenVolumeRoot(Partition, &root);
  if (!EFI_ERROR(status)) {
    InstallContext context = {root, Candidate->Source, Trigger, nullptr, 0};
    status = InstallEntries(context, entries);
    FreePool(context.readBack);
    root->Close(root);
  }
  if (network) RecoveryNetworkBringUp(FALSE);
  return status;
}

}  // namespace

EFI_STATUS InstallRecoveryCandidate(EFI_HANDLE Partition, const RECOVERY_CANDIDATE* Candidate, UINT32 Trigger) {
  if (Partition == nullptr || Candidate == nullptr || Candidate->Manifest == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_STATUS status = InstallCandidateFiles(Partition, Candidate, Trigger);
  if (EFI_ERROR(status)) SetRecoveryLogError(RECOVERY_LOG_ERROR_INSTALL);
  return status;
}
