// The names a camera goes by: its label in the version texts, its image name for the update
// framework, its placeholder string in the "Main" form set, and the version as four hex
// digits. A lone camera is "the camera"; with two, location 0x21 is the rear one.
#pragma once
#include "velk/camera_fw.h"

BOOLEAN CameraIsRear(const CAMERA_ENTRY& Entry, UINT8 CameraCount);
const CHAR16* CameraLabel(const CAMERA_ENTRY& Entry, UINT8 CameraCount);       // "Camera : ", ...
const CHAR8* CameraImageName(const CAMERA_ENTRY& Entry, UINT8 CameraCount);    // "Camera Controller", ...
const CHAR16* CameraPlaceholder(const CAMERA_ENTRY& Entry, UINT8 CameraCount); // "CAMERA" or "REAR"
const CHAR8* CameraVendorName(UINT8 Kind);                                     // NULL for an unknown kind

// "%02X%02X" of bits 15..8 and 7..0 of Version into Text (at least 5 characters).
VOID CameraVersionText(UINT32 Version, CHAR16* Text, UINTN TextCharacters);
// Label followed by the version ("Rear Camera : 0105") into Text.
VOID CameraVersionLine(const CAMERA_ENTRY& Entry, UINT8 CameraCount, CHAR16* Text, UINTN TextCharacters);
