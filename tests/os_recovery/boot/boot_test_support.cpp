#include "tests/os_recovery/boot/boot_test_support.h"

#include <cstring>
#include <string>

#include "uefi/protocol/device_path.h"

namespace boot_test {
namespace {

void Node(std::vector<UINT8>& path, UINT8 type, UINT8 subType, std::vector<UINT8> body) {
  const UINT16 length = static_cast<UINT16>(4 + body.size());
  path.insert(path.end(), {type, subType, static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)});
  path.insert(path.end(), body.begin(), body.end());
}

}  // namespace

std::vector<UINT8> MakePath(PathKind kind, UINT8 pciDevice, UINT8 pciFunction) {
  std::vector<UINT8> path;
  if (kind == PathKind::Legacy) {
    Node(path, BBS_DEVICE_PATH, BBS_BBS_DP, {2, 0, 0, 0, 0});
  } else {
    Node(path, ACPI_DEVICE_PATH, ACPI_DP, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0});
    Node(path, HARDWARE_DEVICE_PATH, HW_PCI_DP, {pciFunction, pciDevice});
    switch (kind) {
      case PathKind::Usb: Node(path, MESSAGING_DEVICE_PATH, MSG_USB_DP, {1, 0}); break;
      case PathKind::UsbClass: Node(path, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, std::vector<UINT8>(7, 0xFF)); break;
      case PathKind::Ipv4: Node(path, MESSAGING_DEVICE_PATH, MSG_IPv4_DP, std::vector<UINT8>(23, 0)); break;
      case PathKind::UsbOverIpv6:
        Node(path, MESSAGING_DEVICE_PATH, MSG_USB_DP, {1, 0});
        Node(path, MESSAGING_DEVICE_PATH, MSG_IPv6_DP, std::vector<UINT8>(56, 0));
        break;
      default: Node(path, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, std::vector<UINT8>(38, 0)); break;
    }
    const std::u16string file = u"\\efi\\boot\\bootx64.efi";
    std::vector<UINT8> name(reinterpret_cast<const UINT8*>(file.c_str()),
                            reinterpret_cast<const UINT8*>(file.c_str()) + (file.size() + 1) * 2);
    Node(path, MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, name);
  }
  Node(path, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {});
  return path;
}

VELK_UEFI_BOOT_ORDER MakeTable(const std::vector<TableEntry>& entries, const std::vector<UINT8>& order) {
  VELK_UEFI_BOOT_ORDER table;
  std::memset(&table, 0, sizeof(table));
  table.Count = static_cast<UINT16>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(&table.OptionNumbers[i], &entries[i].number, 2);
    table.Enabled[i] = entries[i].enabled;
  }
  for (size_t i = 0; i < order.size(); ++i) table.Order[i] = order[i];
  return table;
}

}  // namespace boot_test
