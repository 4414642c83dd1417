// A copy of an update image on the system partition, under \EFI\VELK\DEVFW\, when the
// platform's "FirmwareUpdate" list asks for one for that image type.
#pragma once
#include "velk/camera_fw.h"

// Failures are ignored: the copy is a convenience, never a condition of the update.
VOID CameraKeepImageCopy(const EFI_GUID* ImageTypeId, const VOID* Image, UINTN Size);
// The path for an entry's file name ("\EFI\VELK\DEVFW\<name>.bin") into Path; FALSE when the
// name is empty, unterminated or not a safe file name (IsSafeFileName), or the path does
// not fit.
BOOLEAN CameraImageCopyPath(const FIRMWARE_UPDATE_ENTRY& Entry, CHAR16* Path, UINTN PathCharacters);
