// After a successful recovery: the RAM-disk volume is copied onto the embedded device (its
// firmware-image store kept) or onto the "RK_AED" volume; and emptying the RAM-disk volume
// between candidates.
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/transfer/errors.h"
#include "os_recovery/transfer/volume_files.h"

namespace {

// Empties Target (keeping Keep) and copies the RAM-disk volume's tree onto it.
EFI_STATUS RefreshCopy(EFI_HANDLE Partition, EFI_HANDLE Target, const CHAR16* const* Keep, UINTN KeepCount) {
  EFI_FILE_PROTOCOL* source = nullptr;
  EFI_FILE_PROTOCOL* target = nullptr;
  EFI_STATUS status = OpenVolumeRoot(Partition, &source);
  if (!EFI_ERROR(status)) status = OpenVolumeRoot(Target, &target);
  if (!EFI_ERROR(status)) {
    EmptyDirectory(target, u"", Keep, KeepCount);  // best effort: what stays is overwritten
    status = CopyTree(source, target);
  }
  if (target != nullptr) target->Close(target);
  if (source != nullptr) source->Close(source);
  return status;
}

EFI_STATUS LogRefresh(EFI_STATUS Status) {
  if (EFI_ERROR(Status)) {
    SetRecoveryLogError(RECOVERY_LOG_ERROR_REFRESH);
  } else {
    SetRecoveryLogRefreshed();
  }
  return Status;
}

}  // namespace

EFI_STATUS EmptyRecoveryVolume(EFI_HANDLE Partition) {
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_STATUS status = OpenVolumeRoot(Partition, &root);
  if (EFI_ERROR(status)) return status;
  status = EmptyDirectory(root, u"", nullptr, 0);
  root->Close(root);
  return status;
}

EFI_STATUS RefreshEmbeddedCopy(EFI_HANDLE Partition) {
  static const CHAR16* const keep[] = {RECOVERY_PROTECTED_PATH};
  EFI_HANDLE device = nullptr;
  EFI_STATUS status = FindEmbeddedDeviceVolume(&device);
  if (!EFI_ERROR(status)) status = RefreshCopy(Partition, device, keep, 1);
  return LogRefresh(status);
}

EFI_STATUS RefreshLocalCopy(EFI_HANDLE Partition) {
  EFI_HANDLE volume = nullptr;
  EFI_STATUS status = FindLocalRecoveryVolume(&volume);
  if (!EFI_ERROR(status)) status = RefreshCopy(Partition, volume, nullptr, 0);
  return LogRefresh(status);
}
