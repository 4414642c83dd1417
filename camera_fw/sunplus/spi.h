// The controller's SPI command engine and the flash behind it: identification, the engine
// set-up for the flash found, and removing the flash's write protection.
#pragma once
#include "camera_fw/sunplus/transport.h"

constexpr UINT8 SUNPLUS_FLASH_UNKNOWN = 0;

// Sends Command (opcode first) and reads ReadLength reply bytes into Reply.
EFI_STATUS SunplusSpiCommand(const SUNPLUS_DEVICE& Device, const UINT8* Command, UINT8 CommandLength, UINT8* Reply,
                             UINT8 ReadLength);
// The internal flash type and the capacity in bytes of the first ID (read-ID 0x9F, then
// 0x90, then 0xAB) the table knows; EFI_UNSUPPORTED when none is known.
EFI_STATUS SunplusIdentifyFlash(const SUNPLUS_DEVICE& Device, UINT8* FlashType, UINT32* Capacity);
// The command set of a flash type (0 for types without their own).
UINT8 SunplusCommandSet(UINT8 FlashType);
// Whether the engine set-up of the flash type's command set is known.
BOOLEAN SunplusCommandSetKnown(UINT8 FlashType);
// Writes the flash type's 13-byte set-up table into the engine.
EFI_STATUS SunplusConfigureSpi(const SUNPLUS_DEVICE& Device, UINT8 FlashType);
// Clears the block-protect bits of the status register.
EFI_STATUS SunplusUnprotectFlash(const SUNPLUS_DEVICE& Device, UINT8 FlashType);
