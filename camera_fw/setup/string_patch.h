// On entering setup: replace the "CAMERA" / "REAR" placeholders of the "Main" form set with
// the cameras' version lines.
#pragma once
#include "uefi/hii_package.h"
#include "velk/camera_fw.h"

// The first string id from 1 whose en-US text is Text; 0 when none up to the last id.
EFI_STRING_ID CameraFindString(EFI_HII_HANDLE HiiHandle, const CHAR16* Text);
// Sets StringId to Text in every language of the list except the "x-UEFI" ones.
VOID CameraSetStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16* Text);
VOID CameraPatchStrings();
VOID EFIAPI CameraOnSetupEnter(EFI_EVENT Event, VOID* Context);
