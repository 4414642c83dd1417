// Device path to text, in the standard text forms of the nodes drivers meet.
#include "lib/device_path.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"

namespace {

// A growing pool string. After an allocation failure it stays failed and yields NULL.
class TextBuilder {
 public:
  // Take() leaves text_ null, so a string handed to the caller outlives the builder, while one
  // that was never taken is released here.
  ~TextBuilder() { FreePool(text_); }
  // Formats in two passes: the first only counts the characters, the second prints into space
  // reserved for exactly that many. The argument list is copied up front because the counting pass
  // consumes its own.
  void Append(const CHAR8* format, ...) {
    va_list measure, print;
    va_start(measure, format);
    va_copy(print, measure);
    const UINTN added = SPrintLengthAsciiFormat(format, measure);
    va_end(measure);
    // Printing starts at length_, on top of the previous terminator, so the pieces join into one
    // string. The size passed is in bytes and includes the new terminator: "Pci(0x14,0x0)" has 13
    // characters, so 28 bytes.
    if (Reserve(added)) length_ += UnicodeVSPrintAsciiFormat(text_ + length_, (added + 1) * sizeof(CHAR16), format, print);
    va_end(print);
  }
  // Two digits per byte with no separator: bytes 0x01, 0x20 give "0120".
  void AppendHexBytes(const UINT8* bytes, UINTN count) {
    for (UINTN i = 0; i < count; ++i) Append("%02x", bytes[i]);
  }
  // Passes ownership to the caller, who frees the string. A builder that received no text yields
  // an empty string, so NULL means only that an allocation failed. length_ and capacity_ are not
  // reset, so this must be the last call on a builder.
  CHAR16* Take() {
    if (failed_) return nullptr;
    if (text_ == nullptr && Reserve(0)) text_[0] = 0;
    return velk::exchange(text_, nullptr);
  }

 private:
  // Makes room for the added characters plus a terminator. Capacity at least doubles, so many
  // small appends cause few reallocations: a first append of 13 characters needs 14 and gets 32,
  // and the next growth gives at least 96.
  bool Reserve(UINTN added) {
    if (failed_) return false;
    const UINTN needed = length_ + added + 1;
    if (needed <= capacity_) return true;
    const UINTN capacity = velk::max<UINTN>(needed, capacity_ * 2 + 32);
    auto* grown = static_cast<CHAR16*>(ReallocatePool(capacity_ * sizeof(CHAR16), capacity * sizeof(CHAR16), text_));
    if (grown == nullptr) {
      // text_ still holds the old block at this point, which the destructor releases.
      failed_ = true;
      return false;
    }
    text_ = grown;
    capacity_ = capacity;
    return true;
  }
  CHAR16* text_ = nullptr;
  // Characters written so far, without the terminator.
  UINTN length_ = 0;
  // Size of text_ in characters, not bytes, with the terminator's place included.
  UINTN capacity_ = 0;
  // Once set, each later Append writes nothing, so the node formatters need no error checks of
  // their own; Take() reports the failure.
  bool failed_ = false;
};

// Views a node as its specific type only if its stated length covers the whole structure, so the
// formatters can read the fixed fields without further checks. Longer nodes are accepted; the
// extra bytes are data that follows the structure.
template <typename Node> const Node* As(const EFI_DEVICE_PATH_PROTOCOL* node) {
  return DevicePathNodeLength(node) >= sizeof(Node) ? reinterpret_cast<const Node*>(node) : nullptr;
}

// Nodes sit at any byte offset and their structures are packed: a GUID field is copied out
// before anything takes its address as an EFI_GUID.
EFI_GUID GuidAt(const VOID* node, UINTN offset) {
  EFI_GUID guid;
  CopyMem(&guid, static_cast<const UINT8*>(node) + offset, sizeof(guid));
  return guid;
}

// Points at the node's header, not past it; callers add the size of the part they skip.
const UINT8* NodeData(const EFI_DEVICE_PATH_PROTOCOL* node) { return reinterpret_cast<const UINT8*>(node); }

// Fallback form that keeps type, sub-type and raw data. A 6-byte node of type 3, sub-type 99 with
// data 0x01, 0x20 becomes "Path(3,99,0120)"; a node that is only a header gets no third field.
void Generic(TextBuilder& out, const EFI_DEVICE_PATH_PROTOCOL* node) {
  out.Append("Path(%d,%d", node->Type, node->SubType);
  const UINTN length = DevicePathNodeLength(node);
  if (length > sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
    out.Append(",");
    out.AppendHexBytes(NodeData(node) + sizeof(EFI_DEVICE_PATH_PROTOCOL), length - sizeof(EFI_DEVICE_PATH_PROTOCOL));
  }
  out.Append(")");
}

void Vendor(TextBuilder& out, const CHAR8* name, const VENDOR_DEVICE_PATH* node) {
  const EFI_GUID guid = GuidAt(node, offsetof(VENDOR_DEVICE_PATH, Guid));
  out.Append("%a(%g", name, &guid);
  const UINTN length = DevicePathNodeLength(node);
  if (length > sizeof(VENDOR_DEVICE_PATH)) {
    out.Append(",");
    out.AppendHexBytes(NodeData(&node->Header) + sizeof(VENDOR_DEVICE_PATH), length - sizeof(VENDOR_DEVICE_PATH));
  }
  out.Append(")");
}

// A HID whose low half is 0x41D0 is a compressed "PNP" id with the product number in the high
// half: 0x050141D0 with UID 0 gives "Acpi(PNP0501,0x0)". The two root bridges carry the same low
// half, so they must be tested before that general case.
void Acpi(TextBuilder& out, const ACPI_HID_DEVICE_PATH* node) {
  if (node->HID == EISA_PNP_ID(0x0A03)) out.Append("PciRoot(0x%x)", node->UID);
  else if (node->HID == EISA_PNP_ID(0x0A08)) out.Append("PcieRoot(0x%x)", node->UID);
  else if ((node->HID & 0xFFFF) == 0x41D0) out.Append("Acpi(PNP%04X,0x%x)", node->HID >> 16, node->UID);
  else out.Append("Acpi(0x%08x,0x%x)", node->HID, node->UID);
}

// Known classes are printed by name, and the class number is then left out: class 0x08, vendor
// 0x1234, product 0x5678, sub-class 6, protocol 0x50 gives
// "UsbMassStorage(0x1234,0x5678,0x6,0x50)". What has no name falls through to "UsbClass", which
// prints all five values.
void UsbClass(TextBuilder& out, const USB_CLASS_DEVICE_PATH* node) {
  struct ClassName {
    UINT8 deviceClass;
    const CHAR8* name;
  };
  static constexpr ClassName kClasses[] = {
      {0x01, "UsbAudio"},     {0x02, "UsbCDCControl"},  {0x03, "UsbHID"},     {0x06, "UsbImage"},
      {0x07, "UsbPrinter"},   {0x08, "UsbMassStorage"}, {0x09, "UsbHub"},     {0x0A, "UsbCDCData"},
      {0x0B, "UsbSmartCard"}, {0x0E, "UsbVideo"},       {0xDC, "UsbDiagnostic"}, {0xE0, "UsbWireless"},
  };
  for (const ClassName& c : kClasses)
    if (c.deviceClass == node->DeviceClass) {
      out.Append("%a(0x%x,0x%x,0x%x,0x%x)", c.name, node->VendorId, node->ProductId, node->DeviceSubClass,
                 node->DeviceProtocol);
      return;
    }
  // For this class the sub-class selects the name, so the sub-class is the value left out. Slot 0
  // of the table is a null placeholder, and the 1..3 test keeps it from being printed.
  if (node->DeviceClass == 0xFE) {
    static constexpr const CHAR8* kApplicationSubclasses[] = {nullptr, "UsbDeviceFirmwareUpdate", "UsbIrdaBridge",
                                                              "UsbTestAndMeasurement"};
    if (node->DeviceSubClass >= 1 && node->DeviceSubClass <= 3) {
      out.Append("%a(0x%x,0x%x,0x%x)", kApplicationSubclasses[node->DeviceSubClass], node->VendorId,
                 node->ProductId, node->DeviceProtocol);
      return;
    }
  }
  out.Append("UsbClass(0x%x,0x%x,0x%x,0x%x,0x%x)", node->VendorId, node->ProductId, node->DeviceClass,
             node->DeviceSubClass, node->DeviceProtocol);
}

void Mac(TextBuilder& out, const MAC_ADDR_DEVICE_PATH* node) {
  // Interface types 0 and 1 use 6-byte addresses. For other types the length is unknown, so the
  // whole address field is printed.
  const UINTN size = (node->IfType == 0 || node->IfType == 1) ? 6 : sizeof(node->MacAddress.Addr);
  out.Append("MAC(");
  out.AppendHexBytes(node->MacAddress.Addr, size);
  out.Append(",0x%x)", node->IfType);
}

void Ipv4Address(TextBuilder& out, const EFI_IPv4_ADDRESS& a) {
  out.Append("%d.%d.%d.%d", a.Addr[0], a.Addr[1], a.Addr[2], a.Addr[3]);
}

// Prints eight groups, each from two bytes with the high byte first. Leading zeros are dropped but
// runs of zero groups are not shortened: bytes 0x20, 0x01 give "2001" and bytes 0x00, 0x01 give
// "1".
void Ipv6Address(TextBuilder& out, const EFI_IPv6_ADDRESS& a) {
  for (UINTN i = 0; i < 16; i += 2) out.Append(i == 0 ? "%x" : ":%x", (a.Addr[i] << 8) | a.Addr[i + 1]);
}

void IpProtocol(TextBuilder& out, UINT16 protocol) {
  if (protocol == 6) out.Append("TCP");
  else if (protocol == 17) out.Append("UDP");
  else out.Append("0x%x", protocol);
}

void Ipv4(TextBuilder& out, const IPv4_DEVICE_PATH* node, bool displayOnly) {
  out.Append("IPv4(");
  Ipv4Address(out, node->RemoteIpAddress);
  if (!displayOnly) {
    out.Append(",");
    IpProtocol(out, node->Protocol);
    out.Append(node->StaticIpAddress != 0 ? ",Static," : ",DHCP,");
    Ipv4Address(out, node->LocalIpAddress);
    out.Append(",");
    Ipv4Address(out, node->GatewayIpAddress);
    out.Append(",");
    Ipv4Address(out, node->SubnetMask);
  }
  out.Append(")");
}

void Ipv6(TextBuilder& out, const IPv6_DEVICE_PATH* node, bool displayOnly) {
  static constexpr const CHAR8* kOrigins[] = {"Static", "StatelessAutoConfigure", "StatefulAutoConfigure"};
  out.Append("IPv6(");
  Ipv6Address(out, node->RemoteIpAddress);
  if (!displayOnly) {
    out.Append(",");
    IpProtocol(out, node->Protocol);
    // The origin comes from the node and may lie outside the table, so it is checked before
    // indexing; 3 is printed as "0x3".
    if (node->IpAddressOrigin < ARRAY_SIZE(kOrigins)) out.Append(",%a,", kOrigins[node->IpAddressOrigin]);
    else out.Append(",0x%x,", node->IpAddressOrigin);
    Ipv6Address(out, node->LocalIpAddress);
    out.Append(",");
    Ipv6Address(out, node->GatewayIpAddress);
    out.Append(",%d", node->PrefixLength);
  }
  out.Append(")");
}

void Wifi(TextBuilder& out, const WIFI_DEVICE_PATH* node) {
  // An SSID may fill its field with no terminator. The extra zeroed byte ends the string for "%a"
  // in that case too.
  CHAR8 ssid[sizeof(node->SSId) + 1] = {};
  CopyMem(ssid, node->SSId, sizeof(node->SSId));
  out.Append("Wi-Fi(%a)", ssid);
}

void Bbs(TextBuilder& out, const BBS_BBS_DEVICE_PATH* node, bool displayOnly) {
  static constexpr const CHAR8* kTypes[] = {nullptr, "Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network"};
  // Type 0 has only a null placeholder in the table, so it is printed as a number, as are types
  // beyond the table.
  if (node->DeviceType >= 1 && node->DeviceType < ARRAY_SIZE(kTypes)) out.Append("BBS(%a,", kTypes[node->DeviceType]);
  else out.Append("BBS(0x%x,", node->DeviceType);
  // The description runs to its terminator or the node's end, whichever comes first.
  const UINTN room = DevicePathNodeLength(node) - offsetof(BBS_BBS_DEVICE_PATH, String);
  // NodeText calls this only when the node reaches past the start of String, so room is at least 1
  // and has not wrapped. The cast keeps characters of 0x80 and above from being sign-extended
  // where char is signed.
  for (UINTN i = 0; i < room && node->String[i] != 0; ++i) out.Append("%c", static_cast<UINT8>(node->String[i]));
  if (!displayOnly) out.Append(",0x%x", node->StatusFlag);
  out.Append(")");
}

void HardDrive(TextBuilder& out, const HARDDRIVE_DEVICE_PATH* node, bool displayOnly) {
  out.Append("HD(%d,", node->PartitionNumber);
  if (node->SignatureType == SIGNATURE_TYPE_MBR) {
    // The MBR signature is stored low byte first: bytes 78 56 34 12 print as 0x12345678. The top
    // byte is widened to unsigned before its shift, since 0x80 or more would not fit a signed int.
    out.Append("MBR,0x%08x", node->Signature[0] | (node->Signature[1] << 8) | (node->Signature[2] << 16) |
                                 (static_cast<UINT32>(node->Signature[3]) << 24));
  } else if (node->SignatureType == SIGNATURE_TYPE_GUID) {
    // Signature is a plain byte array, so the GUID is copied to a properly aligned local before it
    // is formatted.
    EFI_GUID guid;
    CopyMem(&guid, node->Signature, sizeof(guid));
    out.Append("GPT,%g", &guid);
  } else {
    out.Append("%d,0", node->SignatureType);
  }
  if (!displayOnly) out.Append(",0x%lx,0x%lx", node->PartitionStart, node->PartitionSize);
  out.Append(")");
}

// Writes the bare name with no wrapper, ending at a NUL or at the node's end, whichever comes
// first. Characters are built from single bytes because the name may be unaligned in the node. An
// odd last byte is dropped by the division: 7 bytes of name data hold 3 characters.
void FilePath(TextBuilder& out, const EFI_DEVICE_PATH_PROTOCOL* node) {
  const UINTN chars = (DevicePathNodeLength(node) - SIZE_OF_FILEPATH_DEVICE_PATH) / sizeof(CHAR16);
  const auto* name = reinterpret_cast<const UINT8*>(node) + SIZE_OF_FILEPATH_DEVICE_PATH;
  for (UINTN i = 0; i < chars; ++i) {
    const CHAR16 c = static_cast<CHAR16>(name[2 * i] | (name[2 * i + 1] << 8));
    if (c == 0) break;
    out.Append("%c", c);
  }
}

void RamDisk(TextBuilder& out, const MEDIA_RAM_DISK_DEVICE_PATH* node) {
  const UINT64 start = node->StartingAddr[0] | (static_cast<UINT64>(node->StartingAddr[1]) << 32);
  const UINT64 end = node->EndingAddr[0] | (static_cast<UINT64>(node->EndingAddr[1]) << 32);
  const EFI_GUID type = GuidAt(node, offsetof(MEDIA_RAM_DISK_DEVICE_PATH, TypeGuid));
  out.Append("RamDisk(0x%lx,0x%lx,%d,%g)", start, end, node->Instance, &type);
}

void NodeText(TextBuilder& out, const EFI_DEVICE_PATH_PROTOCOL* node, bool displayOnly) {
  const UINT8 type = node->Type, subType = node->SubType;
  if (type == HARDWARE_DEVICE_PATH && subType == HW_PCI_DP) {
    if (auto* pci = As<PCI_DEVICE_PATH>(node)) return out.Append("Pci(0x%x,0x%x)", pci->Device, pci->Function);
  } else if (type == HARDWARE_DEVICE_PATH && subType == HW_VENDOR_DP) {
    if (auto* v = As<VENDOR_DEVICE_PATH>(node)) return Vendor(out, "VenHw", v);
  } else if (type == ACPI_DEVICE_PATH && subType == ACPI_DP) {
    if (auto* acpi = As<ACPI_HID_DEVICE_PATH>(node)) return Acpi(out, acpi);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_USB_DP) {
    if (auto* usb = As<USB_DEVICE_PATH>(node))
      return out.Append("USB(0x%x,0x%x)", usb->ParentPortNumber, usb->InterfaceNumber);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_USB_CLASS_DP) {
    if (auto* usb = As<USB_CLASS_DEVICE_PATH>(node)) return UsbClass(out, usb);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_MAC_ADDR_DP) {
    if (auto* mac = As<MAC_ADDR_DEVICE_PATH>(node)) return Mac(out, mac);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_IPv4_DP) {
    if (auto* ip = As<IPv4_DEVICE_PATH>(node)) return Ipv4(out, ip, displayOnly);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_IPv6_DP) {
    if (auto* ip = As<IPv6_DEVICE_PATH>(node)) return Ipv6(out, ip, displayOnly);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_WIFI_DP) {
    if (auto* wifi = As<WIFI_DEVICE_PATH>(node)) return Wifi(out, wifi);
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_VENDOR_DP) {
    if (auto* v = As<VENDOR_DEVICE_PATH>(node)) return Vendor(out, "VenMsg", v);
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_HARDDRIVE_DP) {
    if (auto* hd = As<HARDDRIVE_DEVICE_PATH>(node)) return HardDrive(out, hd, displayOnly);
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_VENDOR_DP) {
    if (auto* v = As<VENDOR_DEVICE_PATH>(node)) return Vendor(out, "VenMedia", v);
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_FILEPATH_DP) {
    return FilePath(out, node);
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_PIWG_FW_FILE_DP) {
    if (auto* fv = As<MEDIA_FW_VOL_FILEPATH_DEVICE_PATH>(node)) {
      const EFI_GUID file = GuidAt(fv, offsetof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH, FvFileName));
      return out.Append("FvFile(%g)", &file);
    }
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_PIWG_FW_VOL_DP) {
    if (auto* fv = As<MEDIA_FW_VOL_DEVICE_PATH>(node)) {
      const EFI_GUID volume = GuidAt(fv, offsetof(MEDIA_FW_VOL_DEVICE_PATH, FvName));
      return out.Append("Fv(%g)", &volume);
    }
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_RAM_DISK_DP) {
    if (auto* disk = As<MEDIA_RAM_DISK_DEVICE_PATH>(node)) return RamDisk(out, disk);
  } else if (type == BBS_DEVICE_PATH && subType == BBS_BBS_DP) {
    if (DevicePathNodeLength(node) > offsetof(BBS_BBS_DEVICE_PATH, String))
      return Bbs(out, reinterpret_cast<const BBS_BBS_DEVICE_PATH*>(node), displayOnly);
  }
  Generic(out, node);  // unknown, or too short for its kind
}

}  // namespace

// An end-instance node gives "," and an end-entire node gives an empty string, not NULL. The third
// argument is ignored. Only the length in the header is checked, so the caller must pass a node
// that is really that long in memory.
CHAR16* ConvertDeviceNodeToText(const EFI_DEVICE_PATH_PROTOCOL* DeviceNode, BOOLEAN DisplayOnly, BOOLEAN) {
  if (DeviceNode == nullptr || DevicePathNodeLength(DeviceNode) < END_DEVICE_PATH_LENGTH) return nullptr;
  TextBuilder out;
  if (IsDevicePathEndInstance(DeviceNode)) out.Append(",");
  else if (!IsDevicePathEnd(DeviceNode)) NodeText(out, DeviceNode, DisplayOnly);
  return out.Take();
}

CHAR16* ConvertDevicePathToText(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, BOOLEAN DisplayOnly, BOOLEAN) {
  // The walk below has no checks of its own. It depends on this test for well-formed node lengths
  // and for an end node that stops the loop.
  if (!IsDevicePathValid(DevicePath, 0)) return nullptr;
  TextBuilder out;
  // True when the previous item was a node, so "/" appears only between nodes of one instance.
  // Nodes A and B, an end-instance node, then C give "A/B,C"; a path with only an end node gives
  // an empty string.
  bool separate = false;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = DevicePath; !IsDevicePathEnd(node); node = NextDevicePathNode(node)) {
    if (IsDevicePathEndInstance(node)) {
      out.Append(",");
      separate = false;
      continue;
    }
    if (separate) out.Append("/");
    NodeText(out, node, DisplayOnly);
    separate = true;
  }
  return out.Take();
}
