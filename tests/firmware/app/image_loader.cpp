#include "tests/firmware/app/image_loader.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "tests/firmware/app/debug_console.h"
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

bool StartFromOwnVolume(CheckList& Check, const CHAR16* Path, const CHAR8* Name) {
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadDriverFromOwnVolume(Path, &image);
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  if (!EFI_ERROR(status))
    gBS->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&loaded));
  HarnessLog("%a LoadImage (image at %p): %r", Name, loaded != nullptr ? loaded->ImageBase : nullptr, status);
  if (!Check(!EFI_ERROR(status), "the driver image loads")) return false;
  status = StartDriver(image);
  HarnessLog("%a StartImage: %r", Name, status);
  return Check(status == EFI_SUCCESS, "the driver's entry returns success");
}
