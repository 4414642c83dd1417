// "CommonBuiltInDevsFwV": the cameras' firmware versions as one text for the setup.
#pragma once
#include "velk/camera_fw.h"

// Builds the text of the present entries ("Front Camera : 0105\r\n\tRear Camera : 0203") into
// Text (TextCharacters with the terminator).
VOID CameraBuildVersionText(const CAMERA_INFO& Info, CHAR16* Text, UINTN TextCharacters);
// Writes the text over the start of the 400-byte variable, keeping its other bytes.
EFI_STATUS CameraWriteVersionText(const CAMERA_INFO& Info);
