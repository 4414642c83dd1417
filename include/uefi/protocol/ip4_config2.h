// EFI_IP4_CONFIG2_PROTOCOL: the IPv4 settings of one interface (policy, static address,
// gateway, DNS servers) and notification when they change.
#pragma once
#include "uefi/base.h"

// Describes how the IPv4 settings of an interface are read, changed and watched. SetData and
// GetData are generic: the data type passed in decides which record or array the untyped buffer
// holds, so type, size and buffer must agree. The policy comes first, since a manual address,
// gateway or DNS list can be set only while the policy is static. A change may finish after
// SetData returns, and an event registered for the data type reports it.
constexpr EFI_GUID EFI_IP4_CONFIG2_PROTOCOL_GUID = {
    0x5b446ed1, 0xe30b, 0x4faa, {0x87, 0x1a, 0x36, 0x54, 0xec, 0xa3, 0x60, 0x80}};

// The fixed UINT32 base keeps the size the same across compilers. Numbering starts at 0, so the
// last entry equals 5 and serves as a bound, not as a data type.
enum EFI_IP4_CONFIG2_DATA_TYPE : UINT32 {
  Ip4Config2DataTypeInterfaceInfo,  // EFI_IP4_CONFIG2_INTERFACE_INFO (read only)
  Ip4Config2DataTypePolicy,         // EFI_IP4_CONFIG2_POLICY
  Ip4Config2DataTypeManualAddress,  // EFI_IP4_CONFIG2_MANUAL_ADDRESS
  Ip4Config2DataTypeGateway,        // array of EFI_IPv4_ADDRESS
  Ip4Config2DataTypeDnsServer,      // array of EFI_IPv4_ADDRESS
  Ip4Config2DataTypeMaximum
};

struct EFI_IP4_ROUTE_TABLE {
  EFI_IPv4_ADDRESS SubnetAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS GatewayAddress;
};
static_assert(sizeof(EFI_IP4_ROUTE_TABLE) == 12);

constexpr UINTN EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE = 32;

// As returned by GetData, the route table follows the record in the same buffer.
struct EFI_IP4_CONFIG2_INTERFACE_INFO {
  CHAR16 Name[EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE];
  UINT8 IfType;
  // Gives how many bytes of HwAddress are in use, 6 for Ethernet; the field itself always takes
  // 32. Name fills 64 bytes and IfType one, and padding brings this to 68.
  UINT32 HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  // Counts entries, not bytes: 2 means 24 bytes of routes.
  UINT32 RouteTableSize;
  // Points into the buffer that GetData filled, so a copy of the record alone has a pointer that
  // dangles once that buffer is freed. Copy the routes as well if they are needed later.
  EFI_IP4_ROUTE_TABLE* RouteTable;
};
static_assert(offsetof(EFI_IP4_CONFIG2_INTERFACE_INFO, HwAddressSize) == 68);
static_assert(offsetof(EFI_IP4_CONFIG2_INTERFACE_INFO, StationAddress) == 104);
static_assert(offsetof(EFI_IP4_CONFIG2_INTERFACE_INFO, RouteTable) == 120);
static_assert(sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO) == 128);

// Under Dhcp the address, gateway and DNS servers come from the server, and attempts to set them
// by hand are refused.
enum EFI_IP4_CONFIG2_POLICY : UINT32 { Ip4Config2PolicyStatic, Ip4Config2PolicyDhcp, Ip4Config2PolicyMax };
static_assert(sizeof(EFI_IP4_CONFIG2_POLICY) == 4);

struct EFI_IP4_CONFIG2_MANUAL_ADDRESS {
  EFI_IPv4_ADDRESS Address;
  EFI_IPv4_ADDRESS SubnetMask;
};
static_assert(sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS) == 8);

struct EFI_IP4_CONFIG2_PROTOCOL;

// EFI_NOT_READY for a manual address means that the change is still in progress, not that it
// failed. Register the event before the call so that its completion isn't missed.
typedef EFI_STATUS(EFIAPI* EFI_IP4_CONFIG2_SET_DATA)(EFI_IP4_CONFIG2_PROTOCOL* This,
                                                     EFI_IP4_CONFIG2_DATA_TYPE DataType, UINTN DataSize,
                                                     VOID* Data);
// *DataSize too small gives EFI_BUFFER_TOO_SMALL with the size needed.
typedef EFI_STATUS(EFIAPI* EFI_IP4_CONFIG2_GET_DATA)(EFI_IP4_CONFIG2_PROTOCOL* This,
                                                     EFI_IP4_CONFIG2_DATA_TYPE DataType, UINTN* DataSize,
                                                     VOID* Data);
// The event says that the data changed but not what it is now, so the handler must call GetData.
typedef EFI_STATUS(EFIAPI* EFI_IP4_CONFIG2_REGISTER_NOTIFY)(EFI_IP4_CONFIG2_PROTOCOL* This,
                                                            EFI_IP4_CONFIG2_DATA_TYPE DataType, EFI_EVENT Event);
// Takes the same data type and event as the registration. Do this before closing the event.
typedef EFI_STATUS(EFIAPI* EFI_IP4_CONFIG2_UNREGISTER_NOTIFY)(EFI_IP4_CONFIG2_PROTOCOL* This,
                                                              EFI_IP4_CONFIG2_DATA_TYPE DataType,
                                                              EFI_EVENT Event);

struct EFI_IP4_CONFIG2_PROTOCOL {
  EFI_IP4_CONFIG2_SET_DATA SetData;
  EFI_IP4_CONFIG2_GET_DATA GetData;
  EFI_IP4_CONFIG2_REGISTER_NOTIFY RegisterDataNotify;
  EFI_IP4_CONFIG2_UNREGISTER_NOTIFY UnregisterDataNotify;
};
static_assert(sizeof(EFI_IP4_CONFIG2_PROTOCOL) == 32);
