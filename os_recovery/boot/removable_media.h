// Expansion of a boot option that names a device rather than a file to the removable-media
// file "\EFI\BOOT\BOOTX64.EFI" on a file system below it.
#pragma once
#include "uefi/uefi.h"

constexpr CHAR16 REMOVABLE_MEDIA_FILE[] = u"\\EFI\\BOOT\\BOOTX64.EFI";

// TRUE when the path names a device to search rather than an image: its last node is no
// file-path or firmware-file node and it does not lead over the network.
BOOLEAN NeedsRemovableMediaExpansion(const EFI_DEVICE_PATH_PROTOCOL* Path);
// TRUE for a PE image (DOS and PE signatures, PE32 or PE32+ optional header) for x64 with
// the EFI-application subsystem.
BOOLEAN IsEfiApplicationImage(const UINT8* Header, UINTN Size);
// *FullPath (pool): the removable-media file on the first file system below Path that the
// label filter does not name, that is not excluded (unless Path leads over USB), and whose
// file is an x64 EFI application. EFI_NOT_FOUND when there is none.
EFI_STATUS ExpandToRemovableMediaFile(const EFI_DEVICE_PATH_PROTOCOL* Path, EFI_DEVICE_PATH_PROTOCOL** FullPath);
