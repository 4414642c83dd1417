// The platform's network components the recovery driver leans on: the download service
// (NETWORK_DOWNLOAD_PROTOCOL and its setting ids), the network-stack start, the wireless
// connection service, the per-interface address information, and the PCD token space
// where the recovery publishes the interface it chose.
#pragma once
#include "uefi/base.h"

// ---- NETWORK_DOWNLOAD_PROTOCOL --------------------------------------------------------
constexpr EFI_GUID NETWORK_DOWNLOAD_PROTOCOL_GUID = {
    0x53cbab05, 0xdee2, 0x47ab, {0xaa, 0x57, 0xa8, 0xc8, 0x5a, 0xe8, 0x0d, 0x60}};

struct NETWORK_DOWNLOAD_PROTOCOL;

// Called as data arrives: Total bytes expected (0 when unknown), Done received so far. The
// last call of a transfer, a failed one too, has Done == Total.
typedef VOID(EFIAPI* NETWORK_DOWNLOAD_PROGRESS)(UINTN Total, UINTN Done);

// A pool string describing a network-service status (bits 0xC000000000010000); the caller frees it.
typedef EFI_STATUS(EFIAPI* NETWORK_DOWNLOAD_STATUS_TEXT)(UINT64 Status, CHAR16** Text);
// EFI_SUCCESS with *Buffer a pool buffer (the caller frees it) of *Size bytes.
typedef EFI_STATUS(EFIAPI* NETWORK_DOWNLOAD_DOWNLOAD)(NETWORK_DOWNLOAD_PROTOCOL* This, CHAR8* Url, VOID** Buffer,
                                                      UINTN* Size, NETWORK_DOWNLOAD_PROGRESS Progress);
// Value / Out forms per setting id (below). GetSetting: EFI_NOT_FOUND when the setting has
// no value; strings handed out are pool memory the caller frees.
typedef EFI_STATUS(EFIAPI* NETWORK_DOWNLOAD_SET_SETTING)(NETWORK_DOWNLOAD_PROTOCOL* This, UINT32 Id, VOID* Value);
typedef EFI_STATUS(EFIAPI* NETWORK_DOWNLOAD_GET_SETTING)(NETWORK_DOWNLOAD_PROTOCOL* This, UINT32 Id, VOID* Out);
// Slots the recovery does not use; the host model fills them with EFI_UNSUPPORTED.
typedef EFI_STATUS(EFIAPI* NETWORK_DOWNLOAD_RESERVED)(NETWORK_DOWNLOAD_PROTOCOL* This);

struct NETWORK_DOWNLOAD_PROTOCOL {
  NETWORK_DOWNLOAD_STATUS_TEXT GetStatusText;  // 0
  NETWORK_DOWNLOAD_RESERVED Reserved1;         // 1
  NETWORK_DOWNLOAD_DOWNLOAD Download;          // 2
  NETWORK_DOWNLOAD_RESERVED Reserved3;         // 3
  NETWORK_DOWNLOAD_RESERVED Reserved4;         // 4
  NETWORK_DOWNLOAD_RESERVED Reserved5;         // 5
  NETWORK_DOWNLOAD_SET_SETTING SetSetting;     // 6
  NETWORK_DOWNLOAD_GET_SETTING GetSetting;     // 7
};
static_assert(sizeof(NETWORK_DOWNLOAD_PROTOCOL) == 8 * 8);

// Setting ids and their Value / Out forms:
//   ExpectedSize   Set: UINT64* ; Get: Out is UINT64*.
//   string ids     Set: CHAR8* (the service keeps a copy); Get: Out is CHAR8** receiving a pool copy.
//   byte ids       Set: UINT8* ; Get: Out is UINT8*.
enum NETWORK_SETTING_ID : UINT32 {
  NetworkSettingExpectedSize = 4,    // UINT64: expected size of the next transfer
  NetworkSettingDnsServers = 7,      // ASCII "a.b.c.d" or "a.b.c.d,e.f.g.h"
  NetworkSettingUseDhcpDns = 19,     // byte: 0 = take the DNS servers learned from DHCP
  NetworkSettingStaticAddress = 20,  // ASCII dotted quad
  NetworkSettingStaticMask = 21,     // ASCII dotted quad
  NetworkSettingStaticGateway = 22,  // ASCII dotted quad
  NetworkSettingStaticIp = 23,       // byte: 1 = static IPv4, otherwise DHCP
};

// Network-service status codes reported by the interface set-up.
constexpr UINT64 NETWORK_STATUS_BIT = 0xC000000000010000ull;
constexpr EFI_STATUS NETWORK_STATUS_BAD_ADDRESS_TEXT = 0xC000000000010093ull;
constexpr EFI_STATUS NETWORK_STATUS_GATEWAY_OTHER_NET = 0xC000000000010094ull;
constexpr EFI_STATUS NETWORK_STATUS_BAD_HOST_ADDRESS = 0xC000000000010095ull;
constexpr EFI_STATUS NETWORK_STATUS_BAD_MASK = 0xC000000000010096ull;
constexpr EFI_STATUS NETWORK_STATUS_BAD_GATEWAY = 0xC000000000010097ull;
constexpr EFI_STATUS NETWORK_STATUS_NO_INTERFACE = 0xC00000000001010Eull;
constexpr EFI_STATUS NETWORK_STATUS_NO_USABLE_INTERFACE = 0xC00000000001010Full;

// ---- NETWORK_STACK_START_PROTOCOL -----------------------------------------------------
constexpr EFI_GUID NETWORK_STACK_START_PROTOCOL_GUID = {
    0xd712fb9d, 0x82cc, 0x446a, {0x82, 0xa7, 0x0d, 0x88, 0x78, 0x4f, 0x5d, 0x42}};

typedef VOID(EFIAPI* NETWORK_STACK_START)(VOID);

struct NETWORK_STACK_START_PROTOCOL {
  NETWORK_STACK_START Start;  // 0
};

// ---- WIRELESS_CONNECT_PROTOCOL --------------------------------------------------------
constexpr EFI_GUID WIRELESS_CONNECT_PROTOCOL_GUID = {
    0x61ac1e6c, 0x4eca, 0x4925, {0x8c, 0xf8, 0x11, 0x30, 0xe7, 0x9c, 0x10, 0x49}};
// Signalled (installed and at once uninstalled) around a wireless connection attempt.
constexpr EFI_GUID WIRELESS_CONNECT_BEGIN_EVENT_GUID = {
    0x61f76d61, 0x030f, 0x4716, {0xb5, 0x06, 0x93, 0x4c, 0xeb, 0x88, 0xe2, 0x3f}};
constexpr EFI_GUID WIRELESS_CONNECT_END_EVENT_GUID = {
    0xa4c6ea9a, 0x1a5e, 0x4f4e, {0x9f, 0x40, 0x88, 0xf1, 0x9b, 0x94, 0x62, 0x35}};

// Parameters: a zeroed 16-byte buffer; Unmanaged = TRUE when the recovery is not managed.
typedef EFI_STATUS(EFIAPI* WIRELESS_CONNECT_CONNECT)(VOID* Parameters, BOOLEAN Unmanaged);
typedef EFI_STATUS(EFIAPI* WIRELESS_CONNECT_RESERVED)(VOID);
typedef VOID(EFIAPI* WIRELESS_CONNECT_STAND_DOWN)(VOID);
typedef VOID(EFIAPI* WIRELESS_CONNECT_ENABLE)(BOOLEAN Enable);

struct WIRELESS_CONNECT_PROTOCOL {
  WIRELESS_CONNECT_CONNECT Connect;       // 0: success = a wireless interface is connected
  WIRELESS_CONNECT_RESERVED Reserved1;    // 1
  WIRELESS_CONNECT_STAND_DOWN StandDown;  // 2
  WIRELESS_CONNECT_ENABLE Enable;         // 3
};
static_assert(sizeof(WIRELESS_CONNECT_PROTOCOL) == 4 * 8);

// ---- NIC_ADDRESS_INFO_PROTOCOL (on an interface handle) --------------------------------
constexpr EFI_GUID NIC_ADDRESS_INFO_PROTOCOL_GUID = {
    0x897fe5be, 0x81df, 0x4e41, {0xa9, 0xac, 0xe0, 0xb0, 0xb4, 0x20, 0x30, 0x28}};

struct NIC_ADDRESS_INFO_PROTOCOL;
// Addresses as UINT32 in network byte order as laid out in memory (first octet in byte 0).
typedef EFI_STATUS(EFIAPI* NIC_ADDRESS_INFO_GET_ADDRESS)(NIC_ADDRESS_INFO_PROTOCOL* This, UINT32* Address, UINT32* Mask,
                                                         UINT32* Gateway);
typedef EFI_STATUS(EFIAPI* NIC_ADDRESS_INFO_GET_DNS)(NIC_ADDRESS_INFO_PROTOCOL* This, UINT8* HasSecond, UINT32* Dns1,
                                                     UINT32* Dns2);
typedef EFI_STATUS(EFIAPI* NIC_ADDRESS_INFO_CLOSE)(NIC_ADDRESS_INFO_PROTOCOL* This);

struct NIC_ADDRESS_INFO_PROTOCOL {
  NIC_ADDRESS_INFO_GET_ADDRESS GetAddress;  // 0: DHCP-learned address, mask, gateway
  NIC_ADDRESS_INFO_GET_DNS GetDnsServers;   // 1: DHCP-learned DNS servers
  NIC_ADDRESS_INFO_CLOSE Close;             // 2: ends the use
};
static_assert(sizeof(NIC_ADDRESS_INFO_PROTOCOL) == 3 * 8);

// ---- PCDs the recovery publishes --------------------------------------------------------
constexpr EFI_GUID RECOVERY_NETWORK_PCD_GUID = {
    0x156c508e, 0x5c86, 0x4107, {0xb6, 0xa4, 0x4f, 0xed, 0x96, 0x33, 0x42, 0x1f}};
constexpr UINTN PCD_RECOVERY_INTERFACE_HANDLE = 0xF0000001;  // UINT64: chosen interface (0 = none)
constexpr UINTN PCD_RECOVERY_UNMANAGED = 0xF0000002;         // BOOLEAN: "OsRecoveryNeeded" clear
constexpr UINTN PCD_RECOVERY_WIRELESS_ALLOWED = 0xF0000003;  // UINT64
constexpr UINTN PCD_RECOVERY_WIRELESS_IN_USE = 0xF0000004;   // BOOLEAN

// "SuppressNetworkConfigBackup": set (1 byte 1, attributes 6) while the recovery changes the
// interface's IPv4 configuration.
constexpr EFI_GUID NETWORK_CONFIG_BACKUP_GUID = {
    0x6718cecf, 0xd788, 0x11e3, {0xa2, 0x00, 0x78, 0xe7, 0xd1, 0xaf, 0x36, 0xd1}};
