/*
 * Builds device paths as byte vectors: typed node functions fill in one fixed-size node, and
 * AppendDeviceNode joins a node to a parent path. A path is a run of nodes closed by one 4-byte
 * end node, so appending drops the parent's end node and writes a new one after the added node.
 * The parent is copied and left unchanged.
 */
#include "platform/host/storage/device_paths.h"

#include <cstring>

#include "platform/host/core/device_path_util.h"

namespace host {
namespace {

// The length is stored low byte first and covers the whole node, header included; a 300-byte node
// gets 0x2C, 0x01. Fields a caller does not set stay zero.
template <typename Node> Node Blank(UINT8 type, UINT8 subType) {
  Node node{};
  node.Header.Type = type;
  node.Header.SubType = subType;
  node.Header.Length[0] = UINT8(sizeof(Node));
  node.Header.Length[1] = UINT8(sizeof(Node) >> 8);
  return node;
}

}  // namespace

DevicePathBytes EndOnlyDevicePath() { return {kEndDevicePathType, kEndEntireDevicePathSubtype, 4, 0}; }

DevicePathBytes AppendDeviceNode(const EFI_DEVICE_PATH_PROTOCOL* parent, const void* node, size_t nodeLength) {
  DevicePathBytes path;
  if (parent) {
    const size_t size = DevicePathSize(parent);
    if (size >= 4) path.assign(reinterpret_cast<const uint8_t*>(parent), reinterpret_cast<const uint8_t*>(parent) + size - 4);
  }
  const size_t at = path.size();
  path.resize(at + nodeLength);
  std::memcpy(path.data() + at, node, nodeLength);
  // The length bytes are rewritten from nodeLength, so a walk over the path steps by the real size
  // whatever the node's header held. Type and subtype must already be set, and nodeLength must be
  // at least 4.
  path[at + 2] = uint8_t(nodeLength);
  path[at + 3] = uint8_t(nodeLength >> 8);
  DevicePathBytes end = EndOnlyDevicePath();
  path.insert(path.end(), end.begin(), end.end());
  return path;
}

ACPI_HID_DEVICE_PATH PciRootNode(UINT32 uid) {
  auto node = Blank<ACPI_HID_DEVICE_PATH>(ACPI_DEVICE_PATH, ACPI_DP);
  node.HID = EISA_PNP_ID(0x0A03);
  node.UID = uid;
  return node;
}

PCI_DEVICE_PATH PciNode(UINT8 device, UINT8 function) {
  auto node = Blank<PCI_DEVICE_PATH>(HARDWARE_DEVICE_PATH, HW_PCI_DP);
  node.Device = device;
  node.Function = function;
  return node;
}

USB_DEVICE_PATH UsbNode(UINT8 parentPort, UINT8 interfaceNumber) {
  auto node = Blank<USB_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_USB_DP);
  node.ParentPortNumber = parentPort;
  node.InterfaceNumber = interfaceNumber;
  return node;
}

MEDIA_RAM_DISK_DEVICE_PATH RamDiskNode(UINT64 start, UINT64 size, const EFI_GUID& type, UINT16 instance) {
  auto node = Blank<MEDIA_RAM_DISK_DEVICE_PATH>(MEDIA_DEVICE_PATH, MEDIA_RAM_DISK_DP);
  // The end address is inclusive: start 0x1000 and size 0x200 give 0x11FF. Both addresses are
  // split into 32-bit halves, low half first.
  const UINT64 end = start + size - 1;
  node.StartingAddr[0] = UINT32(start);
  node.StartingAddr[1] = UINT32(start >> 32);
  node.EndingAddr[0] = UINT32(end);
  node.EndingAddr[1] = UINT32(end >> 32);
  node.TypeGuid = type;
  node.Instance = instance;
  return node;
}

HARDDRIVE_DEVICE_PATH HardDriveNode(UINT32 partitionNumber, UINT64 start, UINT64 size, UINT8 format,
                                    UINT8 signatureType, const UINT8 (&signature)[16]) {
  auto node = Blank<HARDDRIVE_DEVICE_PATH>(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  node.PartitionNumber = partitionNumber;
  node.PartitionStart = start;
  node.PartitionSize = size;
  std::memcpy(node.Signature, signature, 16);
  node.MBRType = format;
  node.SignatureType = signatureType;
  return node;
}

}  // namespace host
