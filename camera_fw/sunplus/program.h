// Programming a second-family controller's SPI flash with an image and verifying it:
// write-protect test, flash set-up, erase, placeholder first chunk, chunked write with
// progress, read-back compare, and the real first chunk last. Dual-image controllers take the
// image into the bank they do not run.
#pragma once
#include "camera_fw/sunplus/transport.h"

// What the checks before programming found out about the device.
struct SUNPLUS_TARGET {
  UINT8 FlashType;
  UINT32 Capacity;   // bytes of the flash
  UINT16 Chunk;      // the flash data control's length
  BOOLEAN DualImage; // class 'n' with two banks: the image goes into one half
};

// Image is a working copy the driver may patch (the flash's command-set code).
EFI_STATUS SunplusProgram(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size);
// Classes 'p' and 'q': checks the image's signature trailer, then programs its body.
// EFI_SECURITY_VIOLATION when the trailer does not match the body.
EFI_STATUS SunplusProgramSigned(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, const UINT8* Image, UINTN Size);
// Every refusal that the device's identity and the image decide, made before anything on the
// device changes: the write-protect test, a flash the table does not know or whose engine
// set-up is unknown, a class without programming, an image (from Base, whole chunks) larger
// than the flash or, on a dual-image device, than a bank. Reads only.
EFI_STATUS SunplusCheckTarget(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT32 Base, UINTN Size,
                              SUNPLUS_TARGET* Target);
// The checks, then the steps every variant shares: flash engine set-up, the command-set code
// patched into Image, unprotecting, programming mode.
EFI_STATUS SunplusEnterProgramming(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINT32 Base,
                                   UINTN Size, SUNPLUS_TARGET* Target);
// Erases the sectors covering [Base, Base + Size), each retried once.
EFI_STATUS SunplusEraseRange(const SUNPLUS_DEVICE& Device, UINT32 Base, UINTN Size);
// Writes Image[From, To) to Base + From in whole chunks (the last padded with 0xFF, which
// leaves erased flash as it is), showing the progress against Size (none when 0); and reads it back
// (EFI_INVALID_PARAMETER when the flash differs).
EFI_STATUS SunplusWriteRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN To,
                             UINTN Size, UINT16 Chunk);
EFI_STATUS SunplusVerifyRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN To,
                              UINT16 Chunk);
// Reads Length bytes at Address through whole-chunk reads.
EFI_STATUS SunplusReadBytes(const SUNPLUS_DEVICE& Device, UINT32 Address, VOID* Data, UINTN Length, UINT16 Chunk);
// The class 'n' steps before programming (mode switch, possible re-enumeration). Device may
// be reopened.
EFI_STATUS SunplusPrepareClassN(SUNPLUS_DEVICE* Device, const UINT8* Image, UINTN Size);
