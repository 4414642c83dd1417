#include "camera_fw/sunplus/transport.h"

#include "camera_fw/discovery/usb_descriptors.h"
#include "lib/globals.h"

namespace {

constexpr UINT16 kSpiControl = 0x2C25;
constexpr UINT8 kControlBusy = 0x80;
constexpr UINTN kPollIntervalUs = 20 * 1000;
constexpr UINTN kPollLimit = 250;  // 5 s

constexpr UINT8 kClassInterfaceOut = USB_REQ_TYPE_CLASS | USB_TARGET_INTERFACE;
constexpr UINT8 kClassInterfaceIn = USB_REQ_TYPE_DIR_IN | kClassInterfaceOut;
constexpr UINT8 kSetCur = 0x01;
constexpr UINT8 kGetCur = 0x81;
constexpr UINT8 kGetLen = 0x85;

EFI_STATUS Transfer(const SUNPLUS_DEVICE& Device, UINT8 RequestType, UINT8 Request, UINT8 Selector, VOID* Data,
                    UINT16 Length) {
  EFI_USB_DEVICE_REQUEST request = {RequestType, Request, static_cast<UINT16>(Selector << 8), Device.UnitAddress,
                                    Length};
  UINT32 usbStatus = 0;
  const EFI_USB_DATA_DIRECTION direction = (RequestType & USB_REQ_TYPE_DIR_IN) ? EfiUsbDataIn : EfiUsbDataOut;
  return Device.UsbIo->UsbControlTransfer(Device.UsbIo, &request, direction, CAMERA_USB_TIMEOUT_MS, Data, Length,
                                          &usbStatus);
}

VOID LittleEndian32(UINT32 Value, UINT8 Bytes[4]) {
  for (UINTN i = 0; i < 4; ++i) Bytes[i] = static_cast<UINT8>(Value >> (8 * i));
}

}  // namespace

EFI_STATUS SunplusGetLength(const SUNPLUS_DEVICE& Device, UINT8 Selector, UINT16* Length) {
  UINT8 bytes[2] = {0, 0};
  const EFI_STATUS status = Transfer(Device, kClassInterfaceIn, kGetLen, Selector, bytes, sizeof(bytes));
  if (!EFI_ERROR(status)) *Length = static_cast<UINT16>(bytes[0] | (bytes[1] << 8));
  return status;
}

EFI_STATUS SunplusGetCurrent(const SUNPLUS_DEVICE& Device, UINT8 Selector, VOID* Data, UINT16 Length) {
  return Transfer(Device, kClassInterfaceIn, kGetCur, Selector, Data, Length);
}

EFI_STATUS SunplusSetCurrent(const SUNPLUS_DEVICE& Device, UINT8 Selector, const VOID* Data, UINT16 Length) {
  return Transfer(Device, kClassInterfaceOut, kSetCur, Selector, const_cast<VOID*>(Data), Length);
}

EFI_STATUS SunplusReadRegister(const SUNPLUS_DEVICE& Device, UINT16 Address, UINT8* Value) {
  const UINT8 address[2] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8)};
  EFI_STATUS status = SunplusSetCurrent(Device, SUNPLUS_SEL_REGISTER_ADDRESS, address, sizeof(address));
  if (EFI_ERROR(status)) return status;
  return SunplusGetCurrent(Device, SUNPLUS_SEL_REGISTER_DATA, Value, 1);
}

EFI_STATUS SunplusWriteRegister(const SUNPLUS_DEVICE& Device, UINT16 Address, UINT8 Value) {
  const UINT8 address[2] = {static_cast<UINT8>(Address), static_cast<UINT8>(Address >> 8)};
  EFI_STATUS status = SunplusSetCurrent(Device, SUNPLUS_SEL_REGISTER_ADDRESS, address, sizeof(address));
  if (EFI_ERROR(status)) return status;
  return SunplusSetCurrent(Device, SUNPLUS_SEL_REGISTER_DATA, &Value, 1);
}

EFI_STATUS SunplusFlashRead(const SUNPLUS_DEVICE& Device, UINT32 Address, VOID* Data, UINT16 Length) {
  UINT8 address[4];
  LittleEndian32(Address, address);
  EFI_STATUS status = SunplusSetCurrent(Device, SUNPLUS_SEL_FLASH_ADDRESS, address, sizeof(address));
  if (EFI_ERROR(status)) return status;
  return SunplusGetCurrent(Device, SUNPLUS_SEL_FLASH_DATA, Data, Length);
}

EFI_STATUS SunplusWaitIdle(const SUNPLUS_DEVICE& Device) {
  for (UINTN poll = 0; poll < kPollLimit; ++poll) {
    UINT8 control = 0;
    const EFI_STATUS status = SunplusReadRegister(Device, kSpiControl, &control);
    if (EFI_ERROR(status)) return status;
    if ((control & kControlBusy) == 0) return EFI_SUCCESS;
    gBS->Stall(kPollIntervalUs);
  }
  return EFI_TIMEOUT;
}

EFI_STATUS SunplusFlashWrite(const SUNPLUS_DEVICE& Device, UINT32 Address, const VOID* Data, UINT16 Length) {
  UINT8 address[4];
  LittleEndian32(Address, address);
  // The address and the data are one write: a failure of either sends both again, once.
  EFI_STATUS status = EFI_DEVICE_ERROR;
  for (UINTN attempt = 0; attempt < 2 && EFI_ERROR(status); ++attempt) {
    status = SunplusSetCurrent(Device, SUNPLUS_SEL_FLASH_ADDRESS, address, sizeof(address));
    if (!EFI_ERROR(status)) status = SunplusSetCurrent(Device, SUNPLUS_SEL_FLASH_DATA, Data, Length);
  }
  // The flash programs the chunk after the request: the next one waits until it is done.
  if (!EFI_ERROR(status)) status = SunplusWaitIdle(Device);
  return status;
}

EFI_STATUS SunplusEraseSector(const SUNPLUS_DEVICE& Device, UINT32 Sector) {
  UINT8 address[4];
  LittleEndian32(Sector * static_cast<UINT32>(SUNPLUS_SECTOR_SIZE), address);
  const EFI_STATUS status = SunplusSetCurrent(Device, SUNPLUS_SEL_SECTOR_ERASE, address, sizeof(address));
  return EFI_ERROR(status) ? status : SunplusWaitIdle(Device);
}

EFI_STATUS SunplusMemoryRead(const SUNPLUS_DEVICE& Device, UINT32 Address, UINT8 Data[4]) {
  UINT8 address[4];
  LittleEndian32(Address, address);
  EFI_STATUS status = SunplusSetCurrent(Device, SUNPLUS_SEL_MEMORY_ADDRESS, address, sizeof(address));
  if (EFI_ERROR(status)) return status;
  return SunplusGetCurrent(Device, SUNPLUS_SEL_MEMORY_DATA, Data, 4);
}

EFI_STATUS SunplusChunkSize(const SUNPLUS_DEVICE& Device, UINT16* Size) {
  return SunplusGetLength(Device, SUNPLUS_SEL_FLASH_DATA, Size);
}
