// Boots onto a disk that holds a full-volume-encrypted ("-FVE-FS-") volume: the unlock
// screen that follows needs the touch mode the factory asks for and working USB keyboards.
#pragma once
#include "os_recovery/boot/load_option.h"

struct ENCRYPTED_VOLUME_BOOT {
  BOOLEAN ModeChanged;  // the touch mode was set for the boot and is restored afterwards
  INT32 SavedMode;
};

// TRUE for the boot sector of an encrypted volume: the signature at 3, bytes 14..20 zero,
// a zero UINT16 at 22 and a zero UINT32 at 32.
BOOLEAN IsEncryptedVolumeSector(const UINT8* Sector, UINTN Size);
// TRUE when the option boots from a non-removable disk whose MBR entries (or sector 0)
// lead to such a sector.
BOOLEAN BootsOntoEncryptedDisk(const EFI_DEVICE_PATH_PROTOCOL* FilePath);
// Before the image starts / after it returned.
VOID PrepareEncryptedVolumeBoot(const BOOT_LOAD_OPTION* Option, ENCRYPTED_VOLUME_BOOT* State);
VOID FinishEncryptedVolumeBoot(const ENCRYPTED_VOLUME_BOOT* State);
