#include "camera_fw/discovery/camera_naming.h"

#include "lib/cxx.h"
#include "lib/print.h"
#include "lib/unicode_string.h"

BOOLEAN CameraIsRear(const CAMERA_ENTRY& Entry, UINT8 CameraCount) {
  return CameraCount != 1 && Entry.Location == CAMERA_LOCATION_REAR;
}

const CHAR16* CameraLabel(const CAMERA_ENTRY& Entry, UINT8 CameraCount) {
  if (CameraCount == 1) return u"Camera : ";
  return Entry.Location == CAMERA_LOCATION_REAR ? u"Rear Camera : " : u"Front Camera : ";
}

const CHAR8* CameraImageName(const CAMERA_ENTRY& Entry, UINT8 CameraCount) {
  if (CameraCount == 1) return "Camera Controller";
  return Entry.Location == CAMERA_LOCATION_REAR ? "Rear Camera Controller" : "Front Camera Controller";
}

const CHAR16* CameraPlaceholder(const CAMERA_ENTRY& Entry, UINT8 CameraCount) {
  return CameraIsRear(Entry, CameraCount) ? u"REAR" : u"CAMERA";
}

const CHAR8* CameraVendorName(UINT8 Kind) {
  switch (Kind) {
    case CAMERA_KIND_REALTEK: return "Realtek";
    case CAMERA_KIND_SUNPLUS: return "Sunplus";
    default: return nullptr;
  }
}

VOID CameraVersionText(UINT32 Version, CHAR16* Text, UINTN TextCharacters) {
  UnicodeSPrint(Text, TextCharacters * sizeof(CHAR16), u"%02X%02X", (Version >> 8) & 0xFF, Version & 0xFF);
}

VOID CameraVersionLine(const CAMERA_ENTRY& Entry, UINT8 CameraCount, CHAR16* Text, UINTN TextCharacters) {
  CHAR16 version[8];
  CameraVersionText(Entry.Version, version, ARRAY_SIZE(version));
  UnicodeSPrint(Text, TextCharacters * sizeof(CHAR16), u"%s%s", CameraLabel(Entry, CameraCount), version);
}
