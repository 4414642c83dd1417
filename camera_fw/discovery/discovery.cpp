#include "camera_fw/discovery/discovery.h"

#include "camera_fw/discovery/camera_count.h"
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/sunplus/open.h"
#include "camera_fw/discovery/usb_descriptors.h"
#include "lib/cxx.h"
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/list.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"

namespace {

constinit ProtocolCache mCameraLocation = {&CAMERA_LOCATION_PROTOCOL_GUID};

// Where a device sits: the first PCI node's function and device and the first USB node's port.
struct BUS_POSITION {
  BOOLEAN HasPci;
  UINT8 Function;
  UINT8 Device;
  BOOLEAN HasUsb;
  UINT8 Port;
};

BUS_POSITION PositionOf(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  BUS_POSITION position = {};
  const auto* pci = reinterpret_cast<const PCI_DEVICE_PATH*>(FindDevicePathNode(Path, HARDWARE_DEVICE_PATH, HW_PCI_DP));
  if (pci != nullptr && DevicePathNodeLength(pci) >= sizeof(PCI_DEVICE_PATH)) {
    position.HasPci = TRUE;
    position.Function = pci->Function;
    position.Device = pci->Device;
  }
  const auto* usb =
      reinterpret_cast<const USB_DEVICE_PATH*>(FindDevicePathNode(Path, MESSAGING_DEVICE_PATH, MSG_USB_DP));
  if (usb != nullptr && DevicePathNodeLength(usb) >= sizeof(USB_DEVICE_PATH)) {
    position.HasUsb = TRUE;
    position.Port = usb->ParentPortNumber;
  }
  return position;
}

BOOLEAN SamePosition(const BUS_POSITION& A, const BUS_POSITION& B) {
  return A.HasPci == B.HasPci && A.HasUsb == B.HasUsb && A.Function == B.Function && A.Device == B.Device &&
         A.Port == B.Port;
}

// A second handle of a device already counted: same position and same ids. Two devices that
// share the first USB node (behind one root port) are both kept.
BOOLEAN AlreadyRecorded(const EFI_DEVICE_PATH_PROTOCOL* Path, const EFI_USB_DEVICE_DESCRIPTOR& Descriptor) {
  const BUS_POSITION position = PositionOf(Path);
  for (LIST_ENTRY* link = GetFirstNode(&mCameraDevices); !IsNull(&mCameraDevices, link);
       link = GetNextNode(&mCameraDevices, link)) {
    const CAMERA_DEVICE_RECORD* record = ContainerOf(link, &CAMERA_DEVICE_RECORD::Link);
    if (SamePosition(PositionOf(record->DevicePath), position) && record->IdVendor == Descriptor.IdVendor &&
        record->IdProduct == Descriptor.IdProduct)
      return TRUE;
  }
  return FALSE;
}

// Location 0x20 or 0x21 of a built-in camera; 0 for any other device.
UINT8 BuiltInLocation(EFI_DEVICE_PATH_PROTOCOL* Path) {
  auto* location = LocateCached<CAMERA_LOCATION_PROTOCOL>(mCameraLocation);
  if (location == nullptr) return 0;
  UINT32 value = 0;
  if (EFI_ERROR(location->GetLocation(Path, &value, 0, 0))) return 0;
  return value == CAMERA_LOCATION_FRONT || value == CAMERA_LOCATION_REAR ? static_cast<UINT8>(value) : 0;
}

VOID RecordDevice(const EFI_USB_DEVICE_DESCRIPTOR& Descriptor, const EFI_DEVICE_PATH_PROTOCOL* Path) {
  auto* record = static_cast<CAMERA_DEVICE_RECORD*>(AllocateZeroPool(sizeof(CAMERA_DEVICE_RECORD)));
  if (record == nullptr) return;
  record->Signature = CAMERA_DEVICE_RECORD_SIGNATURE;
  record->IdVendor = Descriptor.IdVendor;
  record->IdProduct = Descriptor.IdProduct;
  record->BcdDevice = Descriptor.BcdDevice;
  record->DevicePath = DuplicateDevicePath(Path);
  if (record->DevicePath == nullptr) {
    FreePool(record);
    return;
  }
  InsertTailList(&mCameraDevices, &record->Link);
}

// Second family when a device with these ids answers that family's probe and this device's
// configuration names no first-family unit.
UINT8 KindOf(EFI_USB_IO_PROTOCOL* UsbIo, const EFI_USB_DEVICE_DESCRIPTOR& Descriptor) {
  SUNPLUS_DEVICE device;
  if (EFI_ERROR(SunplusOpenByIds(Descriptor.IdVendor, Descriptor.IdProduct, &device))) return CAMERA_KIND_REALTEK;
  SunplusClose(&device);
  UINT8* configuration = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(UsbReadConfiguration(UsbIo, &configuration, &size))) return CAMERA_KIND_SUNPLUS;
  const BOOLEAN realtekUnit = UsbConfigurationHasRealtekUnit(configuration, size);
  FreePool(configuration);
  return realtekUnit ? CAMERA_KIND_REALTEK : CAMERA_KIND_SUNPLUS;
}

}  // namespace

VOID CameraDiscover() {
  CameraEmptyDeviceList();
  CAMERA_INFO info;
  CameraInfoClear(&info);
  UINT8 found = 0;

  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_USB_IO_PROTOCOL_GUID, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count && found < ARRAY_SIZE(info.Entry); ++i) {
      EFI_USB_IO_PROTOCOL* usbIo = nullptr;
      if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_USB_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&usbIo))))
        continue;
      EFI_USB_DEVICE_DESCRIPTOR descriptor;
      if (!UsbIsVideoCamera(usbIo, &descriptor)) continue;
      EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(handles[i]);
      if (path == nullptr || AlreadyRecorded(path, descriptor)) continue;
      const UINT8 location = BuiltInLocation(path);
      if (location == 0) continue;
      RecordDevice(descriptor, path);
      CAMERA_ENTRY& entry = info.Entry[found++];
      entry.Kind = KindOf(usbIo, descriptor);
      entry.Location = location;
      entry.Version = descriptor.BcdDevice;
      entry.IdVendor = descriptor.IdVendor;
      entry.IdProduct = descriptor.IdProduct;
    }
    FreePool(handles);
  }

  CameraInfoWrite(&info);
  mDiscoveryRan = TRUE;
  mDiscoveredCameras = found;
  CameraCountReset();
}
