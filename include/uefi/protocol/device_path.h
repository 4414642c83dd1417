// Device paths: node types and sub-types, the node layouts we build or
// read (packed, byte-exact), and the to-text and utilities protocols.
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"
#include "uefi/gpt.h"

// EFI_DEVICE_PATH_PROTOCOL_GUID is in uefi/device_path_base.h.
constexpr EFI_GUID EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID = {
    0x8b843e20, 0x8132, 0x4852, {0x90, 0xcc, 0x55, 0x1a, 0x4e, 0x4a, 0x7f, 0x1c}};
// The two protocols have separate GUIDs, so each is looked up on its own, and finding one says
// nothing about whether the other is installed.
constexpr EFI_GUID EFI_DEVICE_PATH_UTILITIES_PROTOCOL_GUID = {
    0x0379be4e, 0xd706, 0x437d, {0xb0, 0x37, 0xed, 0xb8, 0x2f, 0xb7, 0x72, 0xa4}};

// ---- Types and sub-types -------------------------------------------------
constexpr UINT8 HARDWARE_DEVICE_PATH = 0x01;
// A sub-type has meaning only together with its type: 0x01 is a PCI node here, but an ACPI node
// under type 0x02, a hard drive under 0x04 and an end of instance under 0x7F. Compare both bytes
// before casting a node to one of the structs below.
constexpr UINT8 HW_PCI_DP = 0x01;
constexpr UINT8 HW_VENDOR_DP = 0x04;

constexpr UINT8 ACPI_DEVICE_PATH = 0x02;
constexpr UINT8 ACPI_DP = 0x01;

constexpr UINT8 MESSAGING_DEVICE_PATH = 0x03;
constexpr UINT8 MSG_USB_DP = 0x05;
constexpr UINT8 MSG_VENDOR_DP = 0x0A;
constexpr UINT8 MSG_MAC_ADDR_DP = 0x0B;
constexpr UINT8 MSG_IPv4_DP = 0x0C;
constexpr UINT8 MSG_IPv6_DP = 0x0D;
constexpr UINT8 MSG_USB_CLASS_DP = 0x0F;
constexpr UINT8 MSG_WIFI_DP = 0x1C;

constexpr UINT8 MEDIA_DEVICE_PATH = 0x04;
constexpr UINT8 MEDIA_HARDDRIVE_DP = 0x01;
constexpr UINT8 MEDIA_VENDOR_DP = 0x03;
constexpr UINT8 MEDIA_FILEPATH_DP = 0x04;
constexpr UINT8 MEDIA_PIWG_FW_FILE_DP = 0x06;
constexpr UINT8 MEDIA_PIWG_FW_VOL_DP = 0x07;
constexpr UINT8 MEDIA_RAM_DISK_DP = 0x09;

constexpr UINT8 BBS_DEVICE_PATH = 0x05;
constexpr UINT8 BBS_BBS_DP = 0x01;

constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7F;
// A path may hold several instances, separated by end nodes of sub-type 0x01. A walk over the
// whole path must stop at type 0x7F with sub-type 0xFF; stopping on the type alone would drop the
// instances after the first.
constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;
constexpr UINT8 END_INSTANCE_DEVICE_PATH_SUBTYPE = 0x01;

// Hard-drive node: partition formats (MBR_TYPE_*) and signature types (SIGNATURE_TYPE_*)
// are in uefi/gpt.h.

// BBS device types.
constexpr UINT16 BBS_TYPE_FLOPPY = 0x01;
constexpr UINT16 BBS_TYPE_HARDDRIVE = 0x02;
constexpr UINT16 BBS_TYPE_CDROM = 0x03;
constexpr UINT16 BBS_TYPE_PCMCIA = 0x04;
constexpr UINT16 BBS_TYPE_USB = 0x05;
constexpr UINT16 BBS_TYPE_EMBEDDED_NETWORK = 0x06;
constexpr UINT16 BBS_TYPE_DEV = 0x80;
constexpr UINT16 BBS_TYPE_UNKNOWN = 0xFF;

// Compressed EISA id of an ACPI node: PNP0A03 (PCI root) and PNP0A08 (PCI Express root).
constexpr UINT32 EISA_PNP_ID(UINT32 PnpId) { return (PnpId << 16) | 0x41D0; }

#pragma pack(push, 1)
// Function comes before Device in memory, the reverse of the usual device.function notation:
// device 0x1F, function 2 is stored as the bytes 02 1F after the header.
struct PCI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Function;
  UINT8 Device;
};
static_assert(sizeof(PCI_DEVICE_PATH) == 6);

// Hardware, messaging and media vendor nodes share this layout; vendor data may follow.
struct VENDOR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID Guid;
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);

struct ACPI_HID_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // Compare with the result of EISA_PNP_ID, not with the bare product number: EISA_PNP_ID(0x0A03)
  // is 0x0A0341D0, with the number in the upper half and the vendor code in the lower.
  UINT32 HID;
  // Tells apart devices that have the same HID, such as two PCI roots.
  UINT32 UID;
};
static_assert(sizeof(ACPI_HID_DEVICE_PATH) == 12);

struct USB_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 ParentPortNumber;
  UINT8 InterfaceNumber;
};
static_assert(sizeof(USB_DEVICE_PATH) == 6);

// The fields add up to 4 + 2 + 2 + 1 + 1 + 1 = 11 bytes. Natural alignment would pad the struct to
// 12, so the packing is needed for the size to match the node's length.
struct USB_CLASS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
};
static_assert(sizeof(USB_CLASS_DEVICE_PATH) == 11);

struct MAC_ADDR_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // Takes a fixed 32 bytes (37 - 4 - 1) whatever the real address length; a 6-byte Ethernet
  // address uses the first six.
  EFI_MAC_ADDRESS MacAddress;
  UINT8 IfType;
};
static_assert(sizeof(MAC_ADDR_DEVICE_PATH) == 37);

struct IPv4_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv4_ADDRESS LocalIpAddress;
  EFI_IPv4_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 StaticIpAddress;  // a byte from outside: nonzero means static, any value may come
  // The one-byte StaticIpAddress at offset 18 puts this field at the odd offset 19. Anything read
  // past that point through a plain pointer may be misaligned.
  EFI_IPv4_ADDRESS GatewayIpAddress;
  EFI_IPv4_ADDRESS SubnetMask;
};
static_assert(sizeof(IPv4_DEVICE_PATH) == 27);
static_assert(offsetof(IPv4_DEVICE_PATH, GatewayIpAddress) == 19);

struct IPv6_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_IPv6_ADDRESS LocalIpAddress;
  EFI_IPv6_ADDRESS RemoteIpAddress;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 IpAddressOrigin;  // 0 static, 1 stateless auto-configuration, 2 stateful
  UINT8 PrefixLength;
  // Starts at 4 + 16 + 16 + 6 + 2 = 44 and ends the node at 60. Unlike the IPv4 node, which
  // carries a subnet mask after the gateway, this one has PrefixLength before it.
  EFI_IPv6_ADDRESS GatewayIpAddress;
};
static_assert(sizeof(IPv6_DEVICE_PATH) == 60);

struct WIFI_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // Code that needs a string should copy at most 32 bytes and add its own terminator, since a name
  // of full length leaves no room for one.
  UINT8 SSId[32];  // not necessarily NUL-terminated
};
static_assert(sizeof(WIFI_DEVICE_PATH) == 36);

struct BBS_BBS_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
  CHAR8 String[1];  // NUL-terminated description, the node's length covers it
};
// The text starts at 8 while sizeof is 9, because String already counts one character. Size a node
// as 8 plus the string's bytes including its NUL.
static_assert(offsetof(BBS_BBS_DEVICE_PATH, String) == 8);

struct HARDDRIVE_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT32 PartitionNumber;
  // Start and size are counted in logical blocks, not bytes. The packing keeps this field at
  // offset 8, Signature at 24 and the total at 42, where a naturally aligned struct would be
  // rounded up to 48.
  UINT64 PartitionStart;
  UINT64 PartitionSize;
  // SignatureType decides how this is read: a GPT partition GUID fills the 16 bytes, while an MBR
  // disk signature uses the first four.
  UINT8 Signature[16];
  UINT8 MBRType;
  UINT8 SignatureType;
};
static_assert(sizeof(HARDDRIVE_DEVICE_PATH) == 42);
static_assert(offsetof(HARDDRIVE_DEVICE_PATH, Signature) == 24);

struct FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  CHAR16 PathName[1];  // NUL-terminated, the node's length covers it
};
static_assert(offsetof(FILEPATH_DEVICE_PATH, PathName) == 4);
// Stands in for sizeof, which is 6 because PathName already counts one CHAR16. A five-character
// path needs 4 + 6 * 2 = 16 bytes with its NUL; starting from sizeof would give 18.
constexpr UINTN SIZE_OF_FILEPATH_DEVICE_PATH = 4;

// Has the same 20-byte shape as the volume node below, so just the sub-type tells them apart: 0x06
// names a file within a firmware volume, 0x07 the volume itself.
struct MEDIA_FW_VOL_FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvFileName;
};
static_assert(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20);

struct MEDIA_FW_VOL_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvName;
};
static_assert(sizeof(MEDIA_FW_VOL_DEVICE_PATH) == 20);

struct MEDIA_RAM_DISK_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  // Split into 32-bit halves, so a full address is ((UINT64)StartingAddr[1] << 32) |
  // StartingAddr[0]. Widen before shifting, or the high half is lost.
  UINT32 StartingAddr[2];  // low, high
  UINT32 EndingAddr[2];
  EFI_GUID TypeGuid;
  UINT16 Instance;
};
static_assert(sizeof(MEDIA_RAM_DISK_DEVICE_PATH) == 38);
#pragma pack(pop)

// ---- Protocols -------------------------------------------------------------
// Returned strings are pool memory the caller frees.
typedef CHAR16*(EFIAPI* EFI_DEVICE_PATH_TO_TEXT_NODE)(const EFI_DEVICE_PATH_PROTOCOL* DeviceNode,
                                                      BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts);
typedef CHAR16*(EFIAPI* EFI_DEVICE_PATH_TO_TEXT_PATH)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                                                      BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts);
// Firmware supplies this table and callers reach a function by its position, so the order of the
// members is part of the interface. The same holds for the utilities table below.
struct EFI_DEVICE_PATH_TO_TEXT_PROTOCOL {
  EFI_DEVICE_PATH_TO_TEXT_NODE ConvertDeviceNodeToText;
  EFI_DEVICE_PATH_TO_TEXT_PATH ConvertDevicePathToText;
};

// The size is in bytes and includes the closing end node, so it can be used directly to allocate
// or copy a path.
typedef UINTN(EFIAPI* EFI_DEVICE_PATH_UTILS_GET_DEVICE_PATH_SIZE)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_DUP_DEVICE_PATH)(
    const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
// Builds a new path in pool memory and leaves both sources unchanged; the caller frees the result.
// The other append functions work the same way, so chained appends must free the intermediate
// paths.
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_APPEND_PATH)(const EFI_DEVICE_PATH_PROTOCOL* Src1,
                                                                            const EFI_DEVICE_PATH_PROTOCOL* Src2);
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_APPEND_NODE)(
    const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const EFI_DEVICE_PATH_PROTOCOL* DeviceNode);
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_APPEND_INSTANCE)(
    const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const EFI_DEVICE_PATH_PROTOCOL* DevicePathInstance);
// Returns a copy of the current instance and moves *DevicePathInstance on to the next, or sets it
// to NULL after the last. Pass a scratch pointer, since the start of the path is otherwise lost to
// the caller that must free it.
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_GET_NEXT_INSTANCE)(
    EFI_DEVICE_PATH_PROTOCOL** DevicePathInstance, UINTN* DevicePathInstanceSize);
typedef BOOLEAN(EFIAPI* EFI_DEVICE_PATH_UTILS_IS_MULTI_INSTANCE)(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
// NodeLength counts the 4-byte header too: a PCI node is created with 6, not 2.
typedef EFI_DEVICE_PATH_PROTOCOL*(EFIAPI* EFI_DEVICE_PATH_UTILS_CREATE_NODE)(UINT8 NodeType, UINT8 NodeSubType,
                                                                            UINT16 NodeLength);
struct EFI_DEVICE_PATH_UTILITIES_PROTOCOL {
  EFI_DEVICE_PATH_UTILS_GET_DEVICE_PATH_SIZE GetDevicePathSize;
  EFI_DEVICE_PATH_UTILS_DUP_DEVICE_PATH DuplicateDevicePath;
  EFI_DEVICE_PATH_UTILS_APPEND_PATH AppendDevicePath;
  EFI_DEVICE_PATH_UTILS_APPEND_NODE AppendDeviceNode;
  EFI_DEVICE_PATH_UTILS_APPEND_INSTANCE AppendDevicePathInstance;
  EFI_DEVICE_PATH_UTILS_GET_NEXT_INSTANCE GetNextDevicePathInstance;
  EFI_DEVICE_PATH_UTILS_IS_MULTI_INSTANCE IsDevicePathMultiInstance;
  EFI_DEVICE_PATH_UTILS_CREATE_NODE CreateDeviceNode;
};
