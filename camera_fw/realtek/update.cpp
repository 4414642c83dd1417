#include "camera_fw/realtek/update.h"

#include "camera_fw/discovery/camera_naming.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/update/image_copy.h"
#include "camera_fw/update/update_progress.h"
#include "lib/cxx.h"
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/protocol/loaded_image.h"

namespace {

constexpr UINTN kImageInfoBufferSize = 4096;
constexpr UINT8 kImageIndex = 1;

// Loads and starts the driver from the firmware volume this driver came from.
EFI_STATUS StartRealtekDriver() {
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  EFI_STATUS status =
      gBS->HandleProtocol(gImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&loaded));
  if (EFI_ERROR(status)) return status;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH node;
  node.Header.Type = MEDIA_DEVICE_PATH;
  node.Header.SubType = MEDIA_PIWG_FW_FILE_DP;
  SetDevicePathNodeLength(&node, sizeof(node));
  node.FvFileName = REALTEK_FMP_FILE_GUID;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(
      AppendDevicePathNode(DevicePathFromHandle(loaded->DeviceHandle), &node.Header));
  if (!path) return EFI_OUT_OF_RESOURCES;
  EFI_HANDLE image = nullptr;
  status = gBS->LoadImage(TRUE, gImageHandle, path.Get(), nullptr, 0, &image);
  if (EFI_ERROR(status)) return status;
  status = gBS->StartImage(image, nullptr, nullptr);
  if (EFI_ERROR(status)) gBS->UnloadImage(image);
  return status;
}

// The instance's image descriptors, read into Buffer (kImageInfoBufferSize bytes, zeroed first).
EFI_STATUS ReadImageInfo(EFI_FIRMWARE_MANAGEMENT_PROTOCOL* Fmp, UINT8* Buffer) {
  UINTN size = 0;
  UINT32 descriptorVersion = 0;
  UINT8 descriptorCount = 0;
  UINTN descriptorSize = 0;
  UINT32 packageVersion = 0;
  CHAR16* packageName = nullptr;
  EFI_STATUS status = Fmp->GetImageInfo(Fmp, &size, nullptr, &descriptorVersion, &descriptorCount, &descriptorSize,
                                        &packageVersion, &packageName);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_DEVICE_ERROR;
  if (size > kImageInfoBufferSize || size < sizeof(EFI_FIRMWARE_IMAGE_DESCRIPTOR)) return EFI_UNSUPPORTED;
  ZeroMem(Buffer, kImageInfoBufferSize);
  status = Fmp->GetImageInfo(Fmp, &size, reinterpret_cast<EFI_FIRMWARE_IMAGE_DESCRIPTOR*>(Buffer), &descriptorVersion,
                             &descriptorCount, &descriptorSize, &packageVersion, &packageName);
  FreePool(packageName);
  if (!EFI_ERROR(status) && descriptorCount == 0) status = EFI_NOT_FOUND;
  return status;
}

BOOLEAN AlreadyTaken(EFI_HANDLE Handle) {
  for (UINTN i = 0; i < mRealtekFmpCount; ++i)
    if (mRealtekFmpHandles[i] == Handle) return TRUE;
  return FALSE;
}

// The next instance of the family's image type that no earlier record of this run took: with
// two cameras of the family, each takes its own.
EFI_STATUS FindInstance(UINT8* InfoBuffer, EFI_FIRMWARE_MANAGEMENT_PROTOCOL** Instance) {
  if (mRealtekFmpCount >= CAMERA_MAX_CAMERAS) return EFI_UNSUPPORTED;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID, nullptr, &count, &handles)))
    return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINTN i = 0; i < count; ++i) {
    EFI_FIRMWARE_MANAGEMENT_PROTOCOL* fmp = nullptr;
    if (AlreadyTaken(handles[i])) continue;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID,
                                      reinterpret_cast<VOID**>(&fmp))) ||
        EFI_ERROR(ReadImageInfo(fmp, InfoBuffer)))
      continue;
    const auto* descriptor = reinterpret_cast<const EFI_FIRMWARE_IMAGE_DESCRIPTOR*>(InfoBuffer);
    if (descriptor->ImageTypeId == REALTEK_IMAGE1_GUID) {
      mRealtekFmpHandles[mRealtekFmpCount] = handles[i];
      mRealtekFmps[mRealtekFmpCount++] = fmp;
      *Instance = fmp;
      status = EFI_SUCCESS;
      break;
    }
  }
  FreePool(handles);
  return status;
}

}  // namespace

EFI_STATUS CameraUpdateRealtek(const CAMERA_UPDATE_RECORD* Record, ByteSpan Payload) {
  if (!mRealtekDriverStarted) {
    const EFI_STATUS status = StartRealtekDriver();
    if (EFI_ERROR(status)) return status;
    mRealtekDriverStarted = TRUE;
  }
  CameraVersionText(Record->Version, mNewVersionText, ARRAY_SIZE(mNewVersionText));

  PoolPtr<UINT8> info(static_cast<UINT8*>(AllocateZeroPool(kImageInfoBufferSize)));
  if (!info) return EFI_OUT_OF_RESOURCES;
  EFI_FIRMWARE_MANAGEMENT_PROTOCOL* fmp = nullptr;
  EFI_STATUS status = FindInstance(info.Get(), &fmp);
  if (EFI_ERROR(status)) return status;
  UINT32 updatable = 0;
  status = fmp->CheckImage(fmp, kImageIndex, Payload.Data(), Payload.Size(), &updatable);
  if (EFI_ERROR(status) || (updatable & IMAGE_UPDATABLE_INVALID) != 0) return EFI_UNSUPPORTED;

  status = ReadImageInfo(fmp, info.Get());
  if (EFI_ERROR(status)) return status;
  const UINT32 current = reinterpret_cast<const EFI_FIRMWARE_IMAGE_DESCRIPTOR*>(info.Get())->Version;
  CameraVersionText(current, mCurrentVersionText, ARRAY_SIZE(mCurrentVersionText));

  CameraSetUpdateState(&REALTEK_IMAGE1_GUID, UPDATE_STATE_STARTED, mVendorValue);
  if (current == Record->Version) {
    CameraShowSameVersion();
  } else {
    CameraKeepImageCopy(&REALTEK_IMAGE1_GUID, Payload.Data(), Payload.Size());
    CHAR16* abortReason = nullptr;
    status = fmp->SetImage(fmp, kImageIndex, Payload.Data(), Payload.Size(), nullptr,
                                   CameraFmpProgress, &abortReason);
    FreePool(abortReason);
    gBS->Stall(150 * 1000);
    if (EFI_ERROR(status)) return status;
  }
  CameraFinishUpdate(&REALTEK_IMAGE1_GUID);
  return EFI_SUCCESS;
}

VOID CameraReleaseRealtekDriver() {
  for (UINTN i = 0; i < mRealtekFmpCount; ++i) {
    gBS->UninstallProtocolInterface(mRealtekFmpHandles[i], &EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID, mRealtekFmps[i]);
    mRealtekFmpHandles[i] = nullptr;
    mRealtekFmps[i] = nullptr;
  }
  mRealtekFmpCount = 0;
}
