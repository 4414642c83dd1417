// Device paths and platform boot-order tables for the boot-option tests.
#pragma once
#include <optional>
#include <vector>

#include "uefi/uefi.h"
#include "velk/boot_options.h"

namespace boot_test {

enum class PathKind { Disk, Usb, UsbClass, Ipv4, UsbOverIpv6, Legacy };

// A file path of the kind, ending in a file node and the end node.
std::vector<UINT8> MakePath(PathKind kind, UINT8 pciDevice = 0x1D, UINT8 pciFunction = 0);

struct TableEntry {
  UINT16 number;
  UINT8 enabled;
};
VELK_UEFI_BOOT_ORDER MakeTable(const std::vector<TableEntry>& entries, const std::vector<UINT8>& order);

inline std::vector<UINT8> Bytes(const VELK_UEFI_BOOT_ORDER& table) {
  const auto* p = reinterpret_cast<const UINT8*>(&table);
  return std::vector<UINT8>(p, p + sizeof(table));
}

}  // namespace boot_test
