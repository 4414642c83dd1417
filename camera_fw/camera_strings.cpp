#include "camera_fw/camera_strings.h"

#include "hii/mCameraStrings.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "velk/camera_fw.h"

EFI_HII_HANDLE CameraRegisterStrings() {
  // HiiAddPackages takes a UINT32 length (counting itself) before the package bytes; the
  // compiled languages go in as one such block.
  constexpr UINT32 framedSize = sizeof(UINT32) + mCameraStringsSize;
  PoolPtr<UINT8> framed(static_cast<UINT8*>(AllocatePool(framedSize)));
  if (!framed) return nullptr;
  CopyMem(framed.Get(), &framedSize, sizeof(framedSize));
  CopyMem(framed.Get() + sizeof(UINT32), mCameraStrings, mCameraStringsSize);
  return HiiAddPackages(&CAMERA_STRINGS_GUID, nullptr, framed.Get(), nullptr);
}
