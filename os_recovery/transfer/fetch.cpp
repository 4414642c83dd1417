// Fetch from the network (through NETWORK_DOWNLOAD_PROTOCOL, with the expected size set
// around the transfer), the embedded device or the "RK_AED" volume.
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/transfer/transfer.h"
#include "os_recovery/transfer/errors.h"
#include "os_recovery/transfer/volume_files.h"
#include "velk/recovery_network.h"

namespace {

// The name of the file being fetched, kept for the progress window and the failure screen
// after the caller's buffers are gone.
constexpr UINTN CURRENT_FILE_CHARS = 512;
CHAR16 mCurrentFileName[CURRENT_FILE_CHARS];

VOID EFIAPI TransferProgress(UINTN Total, UINTN Done) { ShowRecoveryProgress(Total, Done); }

VOID SetCurrentFile(UINT32 Source, const CHAR16* Path) {
  UINTN i = 0;
  for (; i + 1 < CURRENT_FILE_CHARS && Path[i] != 0; ++i) mCurrentFileName[i] = Path[i];
  mCurrentFileName[i] = 0;
  mRecoveryRun.CurrentFile = mCurrentFileName;
  mRecoveryRun.ProgressSource = Source;
  // A fetch that failed part-way never reported completion; the window must not keep its texts.
  ++mRecoveryRun.ProgressTransfer;
}

EFI_STATUS FetchFromNetwork(const CHAR16* Path, VOID** Buffer, UINTN* Size) {
  NETWORK_DOWNLOAD_PROTOCOL* download = nullptr;
  EFI_STATUS status =
      gBS->LocateProtocol(&NETWORK_DOWNLOAD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&download));
  if (EFI_ERROR(status)) return status;
  if (download == nullptr || download->Download == nullptr) return EFI_UNSUPPORTED;
  PoolPtr<CHAR8> url;
  status = BuildRecoveryFileUrl(mRecoveryRun.NetworkBaseUrl, Path, url.OutParam());
  if (EFI_ERROR(status)) return status;

  UINT64 expected = *Size;
  UINT64 previous = 0;
  bool hadPrevious = false;
  if (expected != 0) {
    hadPrevious = download->GetSetting(download, NetworkSettingExpectedSize, &previous) == EFI_SUCCESS;
    download->SetSetting(download, NetworkSettingExpectedSize, &expected);
  }
  UINTN received = 0;
  status = download->Download(download, url.Get(), Buffer, &received, TransferProgress);
  if (expected != 0) download->SetSetting(download, NetworkSettingExpectedSize, hadPrevious ? &previous : nullptr);
  if (!EFI_ERROR(status)) *Size = received;
  return status;
}

EFI_STATUS FetchFromVolume(UINT32 Source, const CHAR16* Path, VOID** Buffer, UINTN* Size) {
  ShowRecoveryProgress(100, 5);
  EFI_HANDLE volume = nullptr;
  EFI_STATUS status =
      Source == RecoverySourceEmbedded ? FindEmbeddedDeviceVolume(&volume) : FindLocalRecoveryVolume(&volume);
  PoolPtr<CHAR16> volumePath;
  if (!EFI_ERROR(status)) status = MakeVolumePath(Path, volumePath.OutParam());
  if (!EFI_ERROR(status)) status = ReadVolumeFile(volume, volumePath.Get(), Buffer, Size, *Size);
  // The transfer ends with its final report whatever the result, so the dialog forgets its
  // bar and the next transfer's window is drawn whole, with its own source line.
  ShowRecoveryProgress(100, 100);
  return EFI_ERROR(status) ? RECOVERY_FILE_DIGEST_BAD : EFI_SUCCESS;
}

struct RetriedFetch {
  const CHAR16* path;
  VOID** buffer;
  UINTN* size;
  UINTN expected;
};

EFI_STATUS RetriedNetworkFetch(VOID* Context) {
  auto* fetch = static_cast<RetriedFetch*>(Context);
  FreePool(*fetch->buffer);
  *fetch->size = fetch->expected;
  return FetchRecoveryFile(RecoverySourceNetwork, fetch->path, fetch->buffer, fetch->size);
}

}  // namespace

EFI_STATUS FetchRecoveryFile(UINT32 Source, const CHAR16* Path, VOID** Buffer, UINTN* Size) {
  if (Path == nullptr || Buffer == nullptr || Size == nullptr || *Buffer != nullptr) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(CheckRecoveryPath(Path))) return EFI_SECURITY_VIOLATION;
  switch (Source) {
    case RecoverySourceNetwork:
      SetCurrentFile(Source, Path);
      return FetchFromNetwork(Path, Buffer, Size);
    case RecoverySourceEmbedded:
    case RecoverySourceLocalDrive:
      SetCurrentFile(Source, Path);
      return FetchFromVolume(Source, Path, Buffer, Size);
    default:
      return EFI_INVALID_PARAMETER;
  }
}

EFI_STATUS FetchRecoveryFileForTrigger(UINT32 Source, const CHAR16* Path, VOID** Buffer, UINTN* Size,
                                       UINT32 Trigger) {
  if (Source != RecoverySourceNetwork || Trigger != RecoveryTriggerApplication) {
    return FetchRecoveryFile(Source, Path, Buffer, Size);
  }
  if (Buffer == nullptr || Size == nullptr || *Buffer != nullptr) return EFI_INVALID_PARAMETER;
  RetriedFetch fetch = {Path, Buffer, Size, *Size};
  EFI_STATUS status = FetchWithRetryPolicy(RetriedNetworkFetch, &fetch);
  if (EFI_ERROR(status)) FreePool(*Buffer);  // a late success past the attempt limit still fails
  return status;
}
