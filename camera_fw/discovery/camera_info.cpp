#include "camera_fw/discovery/camera_info.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "velk/platform_variables.h"

namespace {
constexpr const CHAR16* kCameraInfoName = u"CameraInfo";
}

BOOLEAN CameraEntryPresent(const CAMERA_ENTRY& Entry) {
  return Entry.IdVendor != CAMERA_ABSENT_ID && Entry.IdProduct != CAMERA_ABSENT_ID;
}

UINT32 CameraInfoCrc(const CAMERA_INFO& Info) {
  CAMERA_INFO copy = Info;
  copy.Crc32 = 0;
  UINT32 crc = 0;
  gBS->CalculateCrc32(&copy, sizeof(copy), &crc);
  return crc;
}

BOOLEAN CameraInfoIsEmptyPattern(const CAMERA_INFO& Info) {
  const UINT8* bytes = reinterpret_cast<const UINT8*>(&Info);
  if (bytes[0] != 0xFF) return FALSE;
  for (UINTN i = 1; i < sizeof(Info); ++i)
    if (bytes[i] != 0) return FALSE;
  return TRUE;
}

VOID CameraInfoClear(CAMERA_INFO* Info) {
  SetMem(Info->Entry, sizeof(Info->Entry), 0xFF);
  Info->Crc32 = 0;
}

EFI_STATUS CameraInfoRead(CAMERA_INFO* Info) {
  UINTN size = sizeof(*Info);
  UINT32 attributes = 0;
  const EFI_STATUS status = gRT->GetVariable(kCameraInfoName, &PLATFORM_VARIABLE_GUID, &attributes, &size, Info);
  if (EFI_ERROR(status)) return status;
  return size == sizeof(*Info) ? EFI_SUCCESS : EFI_BAD_BUFFER_SIZE;
}

BOOLEAN CameraInfoValid() {
  CAMERA_INFO info;
  if (EFI_ERROR(CameraInfoRead(&info))) return FALSE;
  return info.Crc32 == CameraInfoCrc(info);
}

EFI_STATUS CameraInfoWrite(CAMERA_INFO* Info) {
  Info->Crc32 = CameraInfoCrc(*Info);
  return gRT->SetVariable(kCameraInfoName, &PLATFORM_VARIABLE_GUID, CAMERA_INFO_ATTRIBUTES, sizeof(*Info), Info);
}

EFI_STATUS CameraInfoDelete() {
  return gRT->SetVariable(kCameraInfoName, &PLATFORM_VARIABLE_GUID, CAMERA_INFO_ATTRIBUTES, 0, nullptr);
}
