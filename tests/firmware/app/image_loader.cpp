/*
 * Builds a full device path from the volume this application came from and a file path, and has
 * the boot services load the image from it. Starting is a separate call, so a caller can inspect
 * the loaded image before its entry point runs.
 */
#include "tests/firmware/app/image_loader.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "uefi/protocol/loaded_image.h"

EFI_STATUS LoadDriverFromOwnVolume(const CHAR16* Path, EFI_HANDLE* Image) {
  if (Path == nullptr || Image == nullptr) return EFI_INVALID_PARAMETER;
  *Image = nullptr;
  EFI_LOADED_IMAGE_PROTOCOL* self = nullptr;
  EFI_STATUS status =
      gBS->HandleProtocol(gImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&self));
  if (EFI_ERROR(status)) return status;
  EFI_DEVICE_PATH_PROTOCOL* filePath = FileDevicePath(self->DeviceHandle, Path);
  if (filePath == nullptr) return EFI_OUT_OF_RESOURCES;
  status = gBS->LoadImage(FALSE, gImageHandle, filePath, nullptr, 0, Image);
  // The path is needed only during LoadImage, so it is released whether loading worked or not.
  FreePool(filePath);
  return status;
}

EFI_STATUS StartDriver(EFI_HANDLE Image) { return gBS->StartImage(Image, nullptr, nullptr); }
