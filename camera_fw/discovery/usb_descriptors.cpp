#include "camera_fw/discovery/usb_descriptors.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "velk/camera_fw.h"

namespace {

constexpr UINT8 kVideoInterfaceClass = 0x0E;
constexpr UINT8 kClassSpecificInterface = 0x24;
constexpr UINT8 kExtensionUnitSubtype = 0x06;
constexpr UINTN kExtensionUnitGuidOffset = 4;

EFI_STATUS GetDescriptor(EFI_USB_IO_PROTOCOL* UsbIo, UINT16 Value, VOID* Buffer, UINT16 Length) {
  EFI_USB_DEVICE_REQUEST request = {USB_REQ_TYPE_DIR_IN | USB_REQ_TYPE_STANDARD | USB_TARGET_DEVICE,
                                    USB_REQ_GET_DESCRIPTOR, Value, 0, Length};
  UINT32 usbStatus = 0;
  return UsbIo->UsbControlTransfer(UsbIo, &request, EfiUsbDataIn, CAMERA_USB_TIMEOUT_MS, Buffer, Length, &usbStatus);
}

}  // namespace

BOOLEAN UsbIsVideoCamera(EFI_USB_IO_PROTOCOL* UsbIo, EFI_USB_DEVICE_DESCRIPTOR* Device) {
  EFI_USB_INTERFACE_DESCRIPTOR interface;
  if (EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &interface))) return FALSE;
  if (EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, Device))) return FALSE;
  return Device->DeviceClass == 0xEF && Device->DeviceSubClass == 0x02 && Device->DeviceProtocol == 0x01 &&
         interface.InterfaceClass == kVideoInterfaceClass;
}

EFI_STATUS UsbReadConfiguration(EFI_USB_IO_PROTOCOL* UsbIo, UINT8** Configuration, UINTN* Size) {
  EFI_USB_CONFIG_DESCRIPTOR header;
  EFI_STATUS status = UsbIo->UsbGetConfigDescriptor(UsbIo, &header);
  if (EFI_ERROR(status)) return status;
  if (header.TotalLength < sizeof(header)) return EFI_DEVICE_ERROR;
  PoolPtr<UINT8> buffer(static_cast<UINT8*>(AllocateZeroPool(header.TotalLength)));
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  // Configuration values count from 1; the descriptor index from 0.
  const UINT8 index = header.ConfigurationValue != 0 ? header.ConfigurationValue - 1 : 0;
  status = GetDescriptor(UsbIo, static_cast<UINT16>((USB_DESC_TYPE_CONFIG << 8) | index), buffer.Get(),
                         header.TotalLength);
  if (EFI_ERROR(status)) return status;
  *Size = header.TotalLength;
  *Configuration = buffer.Release();
  return EFI_SUCCESS;
}

BOOLEAN UsbConfigurationHasRealtekUnit(const UINT8* Configuration, UINTN Size) {
  for (UINTN offset = 0; offset + 2 <= Size;) {
    const UINT8 length = Configuration[offset];
    if (length < 2 || length > Size - offset) break;  // a malformed descriptor ends the walk
    if (Configuration[offset + 1] == kClassSpecificInterface && length >= kExtensionUnitGuidOffset + sizeof(EFI_GUID) &&
        Configuration[offset + 2] == kExtensionUnitSubtype) {
      EFI_GUID guid;
      CopyMem(&guid, Configuration + offset + kExtensionUnitGuidOffset, sizeof(guid));
      if (guid == REALTEK_XU_GUID) return TRUE;
    }
    offset += length;
  }
  return FALSE;
}

EFI_STATUS UsbReadDeviceDescriptor(EFI_USB_IO_PROTOCOL* UsbIo, EFI_USB_DEVICE_DESCRIPTOR* Device) {
  return GetDescriptor(UsbIo, USB_DESC_TYPE_DEVICE << 8, Device, sizeof(*Device));
}
