#include "camera_fw/sunplus/open.h"

#include "camera_fw/discovery/usb_descriptors.h"
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"

namespace {

constexpr UINT16 kUnitAddresses[] = {0x0300, 0x0400};

// What to open: ids, or a device-path text.
struct OPEN_TARGET {
  UINT16 IdVendor;
  UINT16 IdProduct;
  const CHAR16* PathText;  // NULL: match by ids
};

// The extension unit answers with the register controls' lengths (address 2, data 1).
BOOLEAN ProbeUnit(SUNPLUS_DEVICE* Device) {
  for (UINT16 unit : kUnitAddresses) {
    Device->UnitAddress = unit;
    UINT16 addressLength = 0;
    UINT16 dataLength = 0;
    if (!EFI_ERROR(SunplusGetLength(*Device, SUNPLUS_SEL_REGISTER_ADDRESS, &addressLength)) && addressLength == 2 &&
        !EFI_ERROR(SunplusGetLength(*Device, SUNPLUS_SEL_REGISTER_DATA, &dataLength)) && dataLength == 1)
      return TRUE;
  }
  return FALSE;
}

// Connects the device (non-recursively) and reads its descriptor. FALSE when it cannot be read.
BOOLEAN ReadHandle(EFI_HANDLE Handle, EFI_USB_IO_PROTOCOL** UsbIo, EFI_USB_DEVICE_DESCRIPTOR* Descriptor,
                   CHAR16** PathText) {
  EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(Handle);
  if (path == nullptr) return FALSE;
  EFI_DEVICE_PATH_PROTOCOL* remaining = path;
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&EFI_USB_IO_PROTOCOL_GUID, &remaining, &device))) return FALSE;
  gBS->ConnectController(device, nullptr, nullptr, FALSE);
  if (EFI_ERROR(gBS->HandleProtocol(device, &EFI_USB_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(UsbIo)))) return FALSE;
  if (EFI_ERROR(UsbReadDeviceDescriptor(*UsbIo, Descriptor))) return FALSE;
  *PathText = ConvertDevicePathToText(path, FALSE, FALSE);
  return *PathText != nullptr;
}

EFI_STATUS Open(const OPEN_TARGET& Target, SUNPLUS_DEVICE* Device) {
  ZeroMem(Device, sizeof(*Device));
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_USB_IO_PROTOCOL_GUID, nullptr, &count, &handles)))
    return EFI_DEVICE_ERROR;
  BOOLEAN anyRead = FALSE;
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINTN i = 0; i < count; ++i) {
    SUNPLUS_DEVICE candidate = {};
    if (!ReadHandle(handles[i], &candidate.UsbIo, &candidate.Descriptor, &candidate.DevicePathText)) continue;
    anyRead = TRUE;
    const BOOLEAN match = Target.PathText != nullptr
                              ? StrCmp(candidate.DevicePathText, Target.PathText) == 0
                              : candidate.Descriptor.IdVendor == Target.IdVendor &&
                                    candidate.Descriptor.IdProduct == Target.IdProduct;
    if (match && ProbeUnit(&candidate)) {
      *Device = candidate;
      status = EFI_SUCCESS;
      break;
    }
    FreePool(candidate.DevicePathText);
  }
  FreePool(handles);
  if (EFI_ERROR(status) && !anyRead) status = EFI_DEVICE_ERROR;
  return status;
}

}  // namespace

EFI_STATUS SunplusOpenByIds(UINT16 IdVendor, UINT16 IdProduct, SUNPLUS_DEVICE* Device) {
  return Open({IdVendor, IdProduct, nullptr}, Device);
}

EFI_STATUS SunplusOpenByPathText(const CHAR16* DevicePathText, SUNPLUS_DEVICE* Device) {
  if (DevicePathText == nullptr) return EFI_INVALID_PARAMETER;
  return Open({0, 0, DevicePathText}, Device);
}

VOID SunplusClose(SUNPLUS_DEVICE* Device) { FreePool(Device->DevicePathText); }
