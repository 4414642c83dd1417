// EFI_ADAPTER_INFORMATION_PROTOCOL: typed information blocks about a network adapter
// (media state, boot capabilities, addresses), each named by a GUID.
#pragma once
#include "uefi/base.h"

// A consumer usually asks GetSupportedTypes first, then passes one of the listed GUIDs to
// GetInformation and reads the block through the structure that belongs to that GUID.
constexpr EFI_GUID EFI_ADAPTER_INFORMATION_PROTOCOL_GUID = {
    0xE5DD1403, 0xD622, 0xC24E, {0x84, 0x88, 0xC7, 0x1B, 0x17, 0xF5, 0xE8, 0x02}};

// ---- Information types --------------------------------------------------------------
constexpr EFI_GUID EFI_ADAPTER_INFO_MEDIA_STATE_GUID = {
    0xD7C74207, 0xA831, 0x4A26, {0xB1, 0xF5, 0xD1, 0x93, 0x06, 0x5C, 0xE8, 0xB6}};

// EFI_SUCCESS: media present; EFI_NO_MEDIA: no media; EFI_NOT_READY: media changing.
struct EFI_ADAPTER_INFO_MEDIA_STATE {
  // A status carried as data, separate from the return value of GetInformation. The call can
  // succeed while this field says EFI_NO_MEDIA, so check the return value first and then this
  // field.
  EFI_STATUS MediaState;
};
static_assert(sizeof(EFI_ADAPTER_INFO_MEDIA_STATE) == 8);

constexpr EFI_GUID EFI_ADAPTER_INFO_NETWORK_BOOT_GUID = {
    0x1FBD2960, 0x4130, 0x41E5, {0x94, 0xAC, 0xD2, 0xCF, 0x03, 0x7F, 0xB3, 0x7C}};

// Eight one-byte flags without padding. The first five tell what the adapter can do, the last
// three which kind of network boot is in use.
struct EFI_ADAPTER_INFO_NETWORK_BOOT {
  BOOLEAN iScsiIpv4BootCapablity;
  BOOLEAN iScsiIpv6BootCapablity;
  BOOLEAN FCoeBootCapablity;
  BOOLEAN OffloadCapability;
  BOOLEAN iScsiMpioCapability;
  BOOLEAN iScsiIpv4Boot;
  BOOLEAN iScsiIpv6Boot;
  BOOLEAN FCoeBoot;
};
static_assert(sizeof(EFI_ADAPTER_INFO_NETWORK_BOOT) == 8);

constexpr EFI_GUID EFI_ADAPTER_INFO_SAN_MAC_ADDRESS_GUID = {
    0x114da5ef, 0x2cf1, 0x4e12, {0x9b, 0xbb, 0xc4, 0x70, 0xb5, 0x52, 0x05, 0xd9}};

struct EFI_ADAPTER_INFO_SAN_MAC_ADDRESS {
  // The 32-byte container is returned whole; only its leading bytes carry the address.
  EFI_MAC_ADDRESS SanMacAddress;
};
static_assert(sizeof(EFI_ADAPTER_INFO_SAN_MAC_ADDRESS) == 32);

constexpr EFI_GUID EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT_GUID = {
    0x4bd56be3, 0x4975, 0x4d8a, {0xa0, 0xad, 0xc4, 0x91, 0x20, 0x4b, 0x5d, 0x4d}};

struct EFI_ADAPTER_INFO_UNDI_IPV6_SUPPORT {
  BOOLEAN Ipv6Support;
};

// ---- Protocol -----------------------------------------------------------------------
struct EFI_ADAPTER_INFORMATION_PROTOCOL;

// InformationBlock is pool memory allocated by the adapter and freed by the caller.
typedef EFI_STATUS(EFIAPI* EFI_ADAPTER_INFO_GET_INFO)(EFI_ADAPTER_INFORMATION_PROTOCOL* This,
                                                      EFI_GUID* InformationType, VOID** InformationBlock,
                                                      UINTN* InformationBlockSize);
// The block stays the caller's memory and its layout must match InformationType. A type that can
// be read need not be writable; EFI_WRITE_PROTECTED reports that case.
typedef EFI_STATUS(EFIAPI* EFI_ADAPTER_INFO_SET_INFO)(EFI_ADAPTER_INFORMATION_PROTOCOL* This,
                                                      EFI_GUID* InformationType, VOID* InformationBlock,
                                                      UINTN InformationBlockSize);
// InfoTypesBuffer is pool memory freed by the caller.
typedef EFI_STATUS(EFIAPI* EFI_ADAPTER_INFO_GET_SUPPORTED_TYPES)(EFI_ADAPTER_INFORMATION_PROTOCOL* This,
                                                                 EFI_GUID** InfoTypesBuffer,
                                                                 UINTN* InfoTypesBufferCount);

// The GUID is the only type tag: blocks travel as VOID*, so a wrong pairing of GUID and structure
// compiles without complaint. Comparing the returned size with sizeof the structure catches a
// block that is too short.
struct EFI_ADAPTER_INFORMATION_PROTOCOL {
  EFI_ADAPTER_INFO_GET_INFO GetInformation;
  EFI_ADAPTER_INFO_SET_INFO SetInformation;
  // Yields one contiguous array of GUIDs, released with a single free; the count is in elements,
  // not bytes.
  EFI_ADAPTER_INFO_GET_SUPPORTED_TYPES GetSupportedTypes;
};
static_assert(sizeof(EFI_ADAPTER_INFORMATION_PROTOCOL) == 24);
