// The second family's controls behind its UVC extension unit: class requests to the
// interface with wIndex = unit address. On top of them: controller registers, SPI flash
// reads, writes and sector erases, and device memory reads.
#pragma once
#include "uefi/protocol/usb_io.h"

// An opened controller.
struct SUNPLUS_DEVICE {
  EFI_USB_IO_PROTOCOL* UsbIo;
  UINT16 UnitAddress;                 // wIndex of the extension unit (0x0300 or 0x0400)
  CHAR16* DevicePathText;             // pool string, for reopening after re-enumeration
  EFI_USB_DEVICE_DESCRIPTOR Descriptor;
};

// Selectors of the extension unit.
constexpr UINT8 SUNPLUS_SEL_REGISTER_ADDRESS = 0x02;
constexpr UINT8 SUNPLUS_SEL_REGISTER_DATA = 0x03;
constexpr UINT8 SUNPLUS_SEL_SPI_INDEX = 0x07;
constexpr UINT8 SUNPLUS_SEL_SPI_VALUE = 0x08;
constexpr UINT8 SUNPLUS_SEL_PROGRAM_MODE = 0x09;
constexpr UINT8 SUNPLUS_SEL_SECTOR_ERASE = 0x0D;
constexpr UINT8 SUNPLUS_SEL_FLASH_ADDRESS = 0x0E;
constexpr UINT8 SUNPLUS_SEL_FLASH_DATA = 0x0F;
constexpr UINT8 SUNPLUS_SEL_SPI_LAST = 0x10;
constexpr UINT8 SUNPLUS_SEL_MEMORY_ADDRESS = 0x1A;
constexpr UINT8 SUNPLUS_SEL_MEMORY_DATA = 0x1B;
constexpr UINTN SUNPLUS_SECTOR_SIZE = 4096;

EFI_STATUS SunplusGetLength(const SUNPLUS_DEVICE& Device, UINT8 Selector, UINT16* Length);
EFI_STATUS SunplusGetCurrent(const SUNPLUS_DEVICE& Device, UINT8 Selector, VOID* Data, UINT16 Length);
EFI_STATUS SunplusSetCurrent(const SUNPLUS_DEVICE& Device, UINT8 Selector, const VOID* Data, UINT16 Length);

EFI_STATUS SunplusReadRegister(const SUNPLUS_DEVICE& Device, UINT16 Address, UINT8* Value);
EFI_STATUS SunplusWriteRegister(const SUNPLUS_DEVICE& Device, UINT16 Address, UINT8 Value);
// Length is at most the flash chunk size.
EFI_STATUS SunplusFlashRead(const SUNPLUS_DEVICE& Device, UINT32 Address, VOID* Data, UINT16 Length);
// One retry of the write (address and data); then waits until the flash has programmed it.
EFI_STATUS SunplusFlashWrite(const SUNPLUS_DEVICE& Device, UINT32 Address, const VOID* Data, UINT16 Length);
// Waits until the erase is done.
EFI_STATUS SunplusEraseSector(const SUNPLUS_DEVICE& Device, UINT32 Sector);
// Polls the SPI engine's busy bit (0x2C25 bit 7) every 20 ms; EFI_TIMEOUT after 5 s.
EFI_STATUS SunplusWaitIdle(const SUNPLUS_DEVICE& Device);
EFI_STATUS SunplusMemoryRead(const SUNPLUS_DEVICE& Device, UINT32 Address, UINT8 Data[4]);
// The flash data control's length: the chunk one read or write moves.
EFI_STATUS SunplusChunkSize(const SUNPLUS_DEVICE& Device, UINT16* Size);
