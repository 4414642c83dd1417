#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/device_path.h"
#include "lib/pool.h"
#include "tests/lib/fake_firmware.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The first three fields are integers, so they lie in memory low byte first (67 45 23 01 for the
// first), while the expected texts show them as numbers: 01234567-89AB-CDEF.
constexpr EFI_GUID kGuid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

// Takes the node by value and fills in its header here, which is why callers pass {} for it. The
// length is stored low byte first, so 300 would become 0x2C, 0x01. A length other than sizeof(T)
// also cuts or zero-extends the bytes, which keeps the header and the real size in step.
template <typename T> Bytes Node(UINT8 type, UINT8 subType, T node, size_t length = sizeof(T)) {
  node.Header = {type, subType, {static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)}};
  Bytes bytes(sizeof(T));
  std::memcpy(bytes.data(), &node, sizeof(T));
  bytes.resize(length);
  return bytes;
}

Bytes PciRoot() { return Node(ACPI_DEVICE_PATH, ACPI_DP, ACPI_HID_DEVICE_PATH{{}, EISA_PNP_ID(0x0A03), 0}); }
// The PCI node stores the function before the device, so the arguments are swapped here and
// callers can write them in the order the text shows: Pci(0x14, 0) gives Pci(0x14,0x0).
Bytes Pci(UINT8 device, UINT8 function) {
  return Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, PCI_DEVICE_PATH{{}, function, device});
}
Bytes Usb(UINT8 port) { return Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, USB_DEVICE_PATH{{}, port, 0}); }
// The name is copied with its terminating null, two bytes per character. Only the low length byte
// is written, so the node must stay below 256 bytes, which allows names of up to 124 characters (4
// + 125 * 2 = 254).
Bytes FilePathNode(const std::u16string& name) {
  Bytes bytes = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, 0, 0};
  const auto* p = reinterpret_cast<const uint8_t*>(name.c_str());
  bytes.insert(bytes.end(), p, p + (name.size() + 1) * 2);
  bytes[2] = static_cast<uint8_t>(bytes.size());
  return bytes;
}
// Builds one partition with either kind of signature. The MBR type has to agree with the signature
// type, since the text names both the scheme and the signature. The four MBR bytes are stored low
// byte first and read back as 0x12345678.
Bytes HardDrive(UINT8 signatureType) {
  HARDDRIVE_DEVICE_PATH hd{};
  hd.PartitionNumber = 1;
  hd.PartitionStart = 0x800;
  hd.PartitionSize = 0x100000;
  if (signatureType == SIGNATURE_TYPE_GUID) std::memcpy(hd.Signature, &kGuid, 16);
  else hd.Signature[0] = 0x78, hd.Signature[1] = 0x56, hd.Signature[2] = 0x34, hd.Signature[3] = 0x12;
  hd.MBRType = signatureType == SIGNATURE_TYPE_GUID ? MBR_TYPE_EFI_PARTITION_TABLE_HEADER : MBR_TYPE_PCAT;
  hd.SignatureType = signatureType;
  return Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, hd);
}
// The default closes the whole path. With the instance subtype the node just separates two paths
// held in one buffer, which the text shows as a comma.
Bytes End(UINT8 subType = END_ENTIRE_DEVICE_PATH_SUBTYPE) { return {END_DEVICE_PATH_TYPE, subType, 4, 0}; }

// Adds the final end node itself, so callers list just the nodes before it; an empty list gives a
// valid path of four bytes.
Bytes Path(std::initializer_list<Bytes> nodes) {
  Bytes path;
  for (const Bytes& node : nodes) path.insert(path.end(), node.begin(), node.end());
  Bytes end = End();
  path.insert(path.end(), end.begin(), end.end());
  return path;
}

// The result points into the vector and owns nothing, so the vector must outlive its use. A
// temporary passed here lives until the end of the full expression, which is enough for a direct
// call.
const EFI_DEVICE_PATH_PROTOCOL* Dp(const Bytes& bytes) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes.data());
}

// Copies the text and frees the pool buffer, so the comparisons leave nothing outstanding. A
// refused path becomes <NULL>, which keeps it apart from the empty text of a path that has no
// nodes.
std::u16string Text(const Bytes& path, bool displayOnly = false) {
  CHAR16* text = ConvertDevicePathToText(Dp(path), displayOnly, false);
  if (text == nullptr) return u"<NULL>";
  std::u16string result(text);
  FreePool(text);
  return result;
}

TEST(DevicePath, ToText) {
  fake::Firmware firmware;
  IPv4_DEVICE_PATH ip4{};
  ip4.RemoteIpAddress = {{192, 168, 1, 1}};
  ip4.LocalIpAddress = {{192, 168, 1, 2}};
  ip4.GatewayIpAddress = {{192, 168, 1, 254}};
  ip4.SubnetMask = {{255, 255, 255, 0}};
  // Protocol numbers 6 and 17 are expected to be shown by name, as TCP here and as UDP in the IPv6
  // node below.
  ip4.Protocol = 6;
  ip4.StaticIpAddress = TRUE;
  IPv6_DEVICE_PATH ip6{};
  ip6.RemoteIpAddress.Addr[0] = 0xfe, ip6.RemoteIpAddress.Addr[1] = 0x80, ip6.RemoteIpAddress.Addr[15] = 1;
  ip6.Protocol = 17;
  ip6.IpAddressOrigin = 1;
  ip6.PrefixLength = 64;
  MAC_ADDR_DEVICE_PATH mac{};
  const UINT8 address[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0xAA};
  // Six bytes are set and the rest of the address field stays zero. With interface type 1 the text
  // must stop after those six.
  std::memcpy(mac.MacAddress.Addr, address, 6);
  mac.IfType = 1;
  WIFI_DEVICE_PATH wifi{};
  // Copied without a terminator; the zeroed remainder of the field ends the name.
  std::memcpy(wifi.SSId, "HomeNet", 7);
  struct BbsNode {
    EFI_DEVICE_PATH_PROTOCOL Header;
    UINT16 DeviceType, StatusFlag;
    char String[6];
  } __attribute__((packed)) bbs{{}, BBS_TYPE_HARDDRIVE, 0, "Disk0"};
  // Packed so that no padding follows the two data bytes. Node copies sizeof(T) bytes, and padding
  // would show up as extra hex digits after 01AB.
  struct VendorWithData {
    EFI_DEVICE_PATH_PROTOCOL Header;
    EFI_GUID Guid;
    UINT8 Data[2];
  } __attribute__((packed)) vendorData{{}, kGuid, {0x01, 0xAB}};

  struct Row {
    Bytes path;
    bool displayOnly;
    std::u16string expected;
  };
  const Row rows[] = {
      {Path({PciRoot(), Pci(0x14, 0), Usb(2)}), false, u"PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, USB_CLASS_DEVICE_PATH{{}, 0x1BCF, 0x0B12, 0x0E, 1, 0})}),
       false, u"UsbVideo(0x1BCF,0xB12,0x1,0x0)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, USB_CLASS_DEVICE_PATH{{}, 0x1234, 0x5678, 0xFF, 1, 2})}),
       false, u"UsbClass(0x1234,0x5678,0xFF,0x1,0x2)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, mac)}), false, u"MAC(0011223344AA,0x1)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_IPv4_DP, ip4)}), false,
       u"IPv4(192.168.1.1,TCP,Static,192.168.1.2,192.168.1.254,255.255.255.0)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_IPv4_DP, ip4)}), true, u"IPv4(192.168.1.1)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_IPv6_DP, ip6)}), false,
       u"IPv6(FE80:0:0:0:0:0:0:1,UDP,StatelessAutoConfigure,0:0:0:0:0:0:0:0,0:0:0:0:0:0:0:0,64)"},
      {Path({Node(MESSAGING_DEVICE_PATH, MSG_WIFI_DP, wifi)}), false, u"Wi-Fi(HomeNet)"},
      {Path({Node(BBS_DEVICE_PATH, BBS_BBS_DP, bbs)}), false, u"BBS(HD,Disk0,0x0)"},
      {Path({HardDrive(SIGNATURE_TYPE_GUID)}), false, u"HD(1,GPT,01234567-89AB-CDEF-0123-456789ABCDEF,0x800,0x100000)"},
      {Path({HardDrive(SIGNATURE_TYPE_GUID)}), true, u"HD(1,GPT,01234567-89AB-CDEF-0123-456789ABCDEF)"},
      {Path({HardDrive(SIGNATURE_TYPE_MBR)}), false, u"HD(1,MBR,0x12345678,0x800,0x100000)"},
      {Path({FilePathNode(u"\\efi\\boot\\bootx64.efi")}), false, u"\\efi\\boot\\bootx64.efi"},
      {Path({Node(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, MEDIA_FW_VOL_FILEPATH_DEVICE_PATH{{}, kGuid})}), false,
       u"FvFile(01234567-89AB-CDEF-0123-456789ABCDEF)"},
      {Path({Node(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, VENDOR_DEVICE_PATH{{}, kGuid})}), false,
       u"VenHw(01234567-89AB-CDEF-0123-456789ABCDEF)"},
      {Path({Node(HARDWARE_DEVICE_PATH, HW_VENDOR_DP, vendorData)}), false,
       u"VenHw(01234567-89AB-CDEF-0123-456789ABCDEF,01AB)"},
      {Path({Bytes{HARDWARE_DEVICE_PATH, 99, 6, 0, 0xAB, 0xCD}}), false, u"Path(1,99,ABCD)"},
      // A node too short for its kind is shown generically rather than read past its end.
      {Path({Bytes{HARDWARE_DEVICE_PATH, HW_PCI_DP, 5, 0, 0x07}}), false, u"Path(1,1,07)"},
      {Path({Pci(1, 0), End(END_INSTANCE_DEVICE_PATH_SUBTYPE), Pci(2, 0)}), false, u"Pci(0x1,0x0),Pci(0x2,0x0)"},
      {Path({}), false, u""},
  };
  // The display-only rows show what that flag drops: the IPv4 text keeps just the remote address,
  // and the hard drive text loses its start and size.
  for (const Row& row : rows) EXPECT_EQ(Text(row.path, row.displayOnly), row.expected);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

// Load options as they come from a variable: attributes, path length, an empty description
// and the path at byte 8. A flag byte may hold any value, and a node after one of odd length
// lies at an odd address: both are read as the bytes they are.
TEST(DevicePath, ToTextReadsNodesFromOutsideAsBytes) {
  fake::Firmware firmware;
  struct Row {
    const char* loadOption;
    std::u16string expected;
  };
  const Row rows[] = {
      {"010000001f000000030c1b0000000000000000000000000000000200000000000000007fff0400",
       u"IPv4(0.0.0.0,0x0,Static,0.0.0.0,0.0.0.0,0.0.0.0)"},
      {"010000001d000000018005000001041400000102030405060708090a0b0c0d0e0f7fff0400",
       u"Path(1,128,00)/VenHw(03020100-0504-0706-0809-0A0B0C0D0E0F)"},
  };
  for (const Row& row : rows) {
    Bytes option;
    for (const char* at = row.loadOption; at[0] != 0 && at[1] != 0; at += 2) {
      option.push_back(static_cast<uint8_t>(std::stoul(std::string(at, 2), nullptr, 16)));
    }
    EXPECT_EQ(Text(Bytes(option.begin() + 8, option.end())), row.expected) << row.loadOption;
  }
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(DevicePath, MalformedPathsAreRefused) {
  fake::Firmware firmware;
  // The length field says 2, less than the four bytes of the node header itself, so a walk cannot
  // step over this node in a meaningful way.
  const Bytes shortNode = {HARDWARE_DEVICE_PATH, HW_PCI_DP, 2, 0, 0x7F, 0xFF, 4, 0};
  const Bytes noEnd = Pci(1, 0);
  for (const Bytes* bad : {&shortNode}) {
    // A limit of 0 sets no size bound, so the refusal here comes from the node length alone. The
    // calls below must notice the same fault by themselves: the size is 0 and the allocating
    // functions return null instead of a partial copy.
    EXPECT_FALSE(IsDevicePathValid(Dp(*bad), 0));
    EXPECT_EQ(GetDevicePathSize(Dp(*bad)), 0u);
    EXPECT_EQ(Text(*bad), u"<NULL>");
    EXPECT_EQ(AppendDevicePath(Dp(*bad), nullptr), nullptr);
    EXPECT_EQ(DuplicateDevicePath(Dp(*bad)), nullptr);
  }
  // A path whose end lies beyond the size the caller vouches for.
  EXPECT_FALSE(IsDevicePathValid(Dp(Path({noEnd})), 8));
  // Six bytes of PCI node and four of end node make exactly 10, so this limit fits, while 8 cuts
  // the end node in half.
  EXPECT_TRUE(IsDevicePathValid(Dp(Path({noEnd})), 10));
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(DevicePath, AppendAndFilePath) {
  fake::Firmware firmware;
  const Bytes device = Path({PciRoot(), Pci(0x1F, 2)});
  // The ACPI node takes 12 bytes, the PCI node 6 and the end node 4, 22 in total.
  EXPECT_EQ(GetDevicePathSize(Dp(device)), 12u + 6 + 4);

  EFI_DEVICE_PATH_PROTOCOL* node = CreateFilePathNode(u"\\EFI\\BOOT\\BOOTX64.EFI");
  ASSERT_NE(node, nullptr);
  EFI_DEVICE_PATH_PROTOCOL* joined = AppendDevicePathNode(Dp(device), node);
  ASSERT_NE(joined, nullptr);
  // The file name has 21 characters, so with its null it takes 22 * 2 = 44 bytes behind a 4-byte
  // header. The end node of the device path is replaced, not kept in the middle: 18 + 48 + 4 = 70.
  EXPECT_EQ(GetDevicePathSize(joined), 18u + 4 + 44 + 4);
  CHAR16* text = ConvertDevicePathToText(joined, FALSE, FALSE);
  EXPECT_EQ(std::u16string(text), u"PciRoot(0x0)/Pci(0x1F,0x2)/\\EFI\\BOOT\\BOOTX64.EFI");
  FreePool(text);

  EFI_DEVICE_PATH_PROTOCOL* twice = AppendDevicePath(joined, Dp(device));
  // Joining two paths drops the first end node, so the size grows by the 18 bytes of nodes in the
  // second path and not by its full 22.
  EXPECT_EQ(GetDevicePathSize(twice), GetDevicePathSize(joined) + 18);
  EFI_DEVICE_PATH_PROTOCOL* empty = AppendDevicePath(nullptr, nullptr);
  // Two null paths still give an allocated path, made of the end node alone, which the caller has
  // to free like the others.
  EXPECT_EQ(GetDevicePathSize(empty), END_DEVICE_PATH_LENGTH);

  // FileDevicePath starts from the handle's own path, or from nothing.
  Bytes handlePath = device;
  // The fake keeps the pointer and not a copy, so handlePath must stay alive and unchanged while
  // the handle is in use.
  EFI_HANDLE handle = firmware.InstallProtocol(EFI_DEVICE_PATH_PROTOCOL_GUID, handlePath.data());
  EFI_DEVICE_PATH_PROTOCOL* file = FileDevicePath(handle, u"\\EFI\\BOOT\\BOOTX64.EFI");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetDevicePathSize(file), GetDevicePathSize(joined));
  EXPECT_EQ(std::memcmp(file, joined, GetDevicePathSize(joined)), 0);
  EFI_DEVICE_PATH_PROTOCOL* bare = FileDevicePath(nullptr, u"a");
  // A header of 4 bytes, one character and its null in 4 more, then the end node: 12 bytes.
  EXPECT_EQ(GetDevicePathSize(bare), 4u + 4 + 4);

  // Each result is a pool buffer of its own, so freeing one does not affect another, and the count
  // below reaches zero only when none was missed.
  for (EFI_DEVICE_PATH_PROTOCOL** p : {&node, &joined, &twice, &empty, &file, &bare}) FreePool(*p);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

// No firmware is set up here: the search and prefix functions work on the caller's bytes and
// allocate nothing.
TEST(DevicePath, NodeSearchAndPrefix) {
  WIFI_DEVICE_PATH wifi{};
  const Bytes full = Path({PciRoot(), Pci(0x1C, 0), Pci(0, 0), Node(MESSAGING_DEVICE_PATH, MSG_WIFI_DP, wifi),
                           HardDrive(SIGNATURE_TYPE_GUID)});
  const Bytes prefix = Path({PciRoot(), Pci(0x1C, 0)});
  const Bytes otherFunction = Path({PciRoot(), Pci(0x1C, 1)});
  EXPECT_TRUE(DevicePathStartsWith(Dp(full), Dp(prefix)));
  // A path counts as its own prefix, so the end node of the prefix must not take part in the
  // comparison; otherwise the shorter prefix above would fail.
  EXPECT_TRUE(DevicePathStartsWith(Dp(full), Dp(full)));
  EXPECT_FALSE(DevicePathStartsWith(Dp(full), Dp(otherFunction)));
  EXPECT_FALSE(DevicePathStartsWith(Dp(prefix), Dp(full)));

  const EFI_DEVICE_PATH_PROTOCOL* found = FindDevicePathNode(Dp(full), MESSAGING_DEVICE_PATH, MSG_WIFI_DP);
  ASSERT_NE(found, nullptr);
  // The result points into the searched path. The Wi-Fi node follows the 12-byte root and two PCI
  // nodes of 6 bytes, at offset 24.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(found) - full.data(), 12 + 6 + 6);
  EXPECT_EQ(FindDevicePathNode(Dp(full), MESSAGING_DEVICE_PATH, MSG_USB_DP), nullptr);
  const EFI_DEVICE_PATH_PROTOCOL* last = LastDevicePathNode(Dp(full));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(DevicePathType(last), MEDIA_DEVICE_PATH);
  EXPECT_EQ(DevicePathSubType(last), MEDIA_HARDDRIVE_DP);
  // The end node does not count as a last node, so a path without other nodes gives null.
  EXPECT_EQ(LastDevicePathNode(Dp(Path({}))), nullptr);
}

}  // namespace
