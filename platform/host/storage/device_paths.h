// Building the device paths of storage devices: the PCI, USB, hard-drive and RAM-disk
// nodes, appended to a parent path.
#pragma once
#include <cstdint>
#include <vector>

#include "uefi/protocol/device_path.h"

namespace host {

using DevicePathBytes = std::vector<uint8_t>;

inline EFI_DEVICE_PATH_PROTOCOL* AsDevicePath(DevicePathBytes& bytes) {
  return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bytes.data());
}

DevicePathBytes EndOnlyDevicePath();
// `parent` (NULL: none) without its end node, then `node` (its header filled in), then an end node.
DevicePathBytes AppendDeviceNode(const EFI_DEVICE_PATH_PROTOCOL* parent, const void* node, size_t nodeLength);
template <typename Node> DevicePathBytes AppendDeviceNode(const EFI_DEVICE_PATH_PROTOCOL* parent, const Node& node) {
  return AppendDeviceNode(parent, &node, sizeof(Node));
}

ACPI_HID_DEVICE_PATH PciRootNode(UINT32 uid = 0);
PCI_DEVICE_PATH PciNode(UINT8 device, UINT8 function);
USB_DEVICE_PATH UsbNode(UINT8 parentPort, UINT8 interfaceNumber);
MEDIA_RAM_DISK_DEVICE_PATH RamDiskNode(UINT64 start, UINT64 size, const EFI_GUID& type, UINT16 instance);
HARDDRIVE_DEVICE_PATH HardDriveNode(UINT32 partitionNumber, UINT64 start, UINT64 size, UINT8 format,
                                    UINT8 signatureType, const UINT8 (&signature)[16]);

}  // namespace host
