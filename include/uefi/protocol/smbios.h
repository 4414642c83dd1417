// EFI_SMBIOS_PROTOCOL: add, update, remove and walk the SMBIOS records of the platform.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID EFI_SMBIOS_PROTOCOL_GUID = {
    0x03583ff6, 0xcb36, 0x4940, {0x94, 0x7e, 0xb9, 0xb3, 0x9f, 0x4a, 0xfa, 0xf7}};

typedef UINT16 EFI_SMBIOS_HANDLE;
typedef UINT8 EFI_SMBIOS_TYPE;
typedef UINT8 EFI_SMBIOS_STRING;  // 1-based index into the strings after the formatted area; 0: none

// Passed to Add to get a handle assigned, and to GetNext to start a walk.
constexpr EFI_SMBIOS_HANDLE SMBIOS_HANDLE_PI_RESERVED = 0xFFFE;

constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_BIOS_INFORMATION = 0;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_SYSTEM_INFORMATION = 1;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_BASEBOARD_INFORMATION = 2;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_SYSTEM_ENCLOSURE = 3;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_PROCESSOR_INFORMATION = 4;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_CACHE_INFORMATION = 7;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_PHYSICAL_MEMORY_ARRAY = 16;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_MEMORY_DEVICE = 17;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_MEMORY_ARRAY_MAPPED_ADDRESS = 19;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_PORTABLE_BATTERY = 22;
constexpr EFI_SMBIOS_TYPE EFI_SMBIOS_TYPE_END_OF_TABLE = 127;

// Every record starts with this header; Length covers the formatted area only, and the
// record ends after its strings with a double NUL.
#pragma pack(push, 1)
struct EFI_SMBIOS_TABLE_HEADER {
  EFI_SMBIOS_TYPE Type;
  UINT8 Length;
  EFI_SMBIOS_HANDLE Handle;
};
#pragma pack(pop)
static_assert(sizeof(EFI_SMBIOS_TABLE_HEADER) == 4);

struct EFI_SMBIOS_PROTOCOL;

typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_ADD)(const EFI_SMBIOS_PROTOCOL* This, EFI_HANDLE ProducerHandle,
                                           EFI_SMBIOS_HANDLE* SmbiosHandle, EFI_SMBIOS_TABLE_HEADER* Record);
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_UPDATE_STRING)(const EFI_SMBIOS_PROTOCOL* This,
                                                     EFI_SMBIOS_HANDLE* SmbiosHandle, UINTN* StringNumber,
                                                     CHAR8* String);
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_REMOVE)(const EFI_SMBIOS_PROTOCOL* This, EFI_SMBIOS_HANDLE SmbiosHandle);
// Type NULL walks every record; ProducerHandle may be NULL.
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_GET_NEXT)(const EFI_SMBIOS_PROTOCOL* This, EFI_SMBIOS_HANDLE* SmbiosHandle,
                                                EFI_SMBIOS_TYPE* Type, EFI_SMBIOS_TABLE_HEADER** Record,
                                                EFI_HANDLE* ProducerHandle);

struct EFI_SMBIOS_PROTOCOL {
  EFI_SMBIOS_ADD Add;
  EFI_SMBIOS_UPDATE_STRING UpdateString;
  EFI_SMBIOS_REMOVE Remove;
  EFI_SMBIOS_GET_NEXT GetNext;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
};
static_assert(offsetof(EFI_SMBIOS_PROTOCOL, MajorVersion) == 32);
static_assert(sizeof(EFI_SMBIOS_PROTOCOL) == 40);
