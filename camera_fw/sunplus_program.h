// Programming a second-family controller's SPI flash with an image and verifying it:
// write-protect test, flash set-up, erase, placeholder first chunk, chunked write with
// progress, read-back compare, and the real first chunk last.
#pragma once
#include "camera_fw/sunplus_transport.h"

// Image is a working copy the driver may patch (the flash's command-set code).
EFI_STATUS SunplusProgram(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size);
// Classes 'p' and 'q': checks the image's signature trailer, then programs its body.
// EFI_SECURITY_VIOLATION when the trailer does not match the body.
EFI_STATUS SunplusProgramSigned(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, const UINT8* Image, UINTN Size);
// The steps every variant shares: write-protect test, flash identification and engine
// set-up, the command-set code patched into Image, unprotecting, programming mode. *Chunk
// receives the flash chunk size.
EFI_STATUS SunplusEnterProgramming(const SUNPLUS_DEVICE& Device, CHAR8 DeviceClass, UINT8* Image, UINTN Size,
                                   UINT16* Chunk);
// Erases the sectors covering [Base, Base + Size), each retried once.
EFI_STATUS SunplusEraseRange(const SUNPLUS_DEVICE& Device, UINT32 Base, UINTN Size);
// Writes Image[From, Size) to Base + From in chunks, showing the progress; and reads it back
// (EFI_INVALID_PARAMETER when the flash differs).
EFI_STATUS SunplusWriteRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN Size,
                             UINT16 Chunk);
EFI_STATUS SunplusVerifyRange(const SUNPLUS_DEVICE& Device, UINT32 Base, const UINT8* Image, UINTN From, UINTN Size,
                              UINT16 Chunk);
// The class 'n' steps before programming (mode switch, possible re-enumeration). Device may
// be reopened.
EFI_STATUS SunplusPrepareClassN(SUNPLUS_DEVICE* Device, const UINT8* Image, UINTN Size);
