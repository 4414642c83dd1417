// Platform components that SetupFormsDxe calls: the platform information record, the
// trigger of the system-information build and the string-key update service.
#pragma once
#include "uefi/base.h"

// ---- PLATFORM_INFO_PROTOCOL -----------------------------------------------------------
constexpr EFI_GUID PLATFORM_INFO_PROTOCOL_GUID = {
    0xa1b8cf93, 0xf8c0, 0x440f, {0xaf, 0x50, 0x52, 0xec, 0x4c, 0xf2, 0xa4, 0x2e}};

// The platform information record; the meaning of its bytes belongs to the platform.
constexpr UINTN PLATFORM_INFO_RECORD_SIZE = 32;

struct PLATFORM_INFO_RECORD {
  UINT8 Bytes[PLATFORM_INFO_RECORD_SIZE];
};
static_assert(sizeof(PLATFORM_INFO_RECORD) == 32);

typedef EFI_STATUS(EFIAPI* PLATFORM_INFO_GET_RECORD)(PLATFORM_INFO_RECORD* Record);

struct PLATFORM_INFO_PROTOCOL {
  PLATFORM_INFO_GET_RECORD GetRecord;  // 0
};

// ---- SYSINFO_TRIGGER_PROTOCOL ---------------------------------------------------------
// Installed (any interface) by the platform once the system information can be gathered.
constexpr EFI_GUID SYSINFO_TRIGGER_PROTOCOL_GUID = {
    0x769ecfd6, 0xaa42, 0x4de4, {0x84, 0x1c, 0xe7, 0x74, 0xb7, 0x9d, 0x55, 0xbd}};

// ---- SETUP_STRING_UPDATE_PROTOCOL -----------------------------------------------------
constexpr EFI_GUID SETUP_STRING_UPDATE_PROTOCOL_GUID = {
    0x4c55150b, 0x5245, 0x4f24, {0xae, 0x9e, 0x9c, 0xea, 0x02, 0x55, 0xf9, 0x86}};

// Sets the placeholder named by Key (SETUP_STRING_KEY_PROTOCOL) to Text in every language.
typedef EFI_STATUS(EFIAPI* SETUP_SET_STRING_BY_KEY)(UINTN Key, CHAR16* Text);

struct SETUP_STRING_UPDATE_PROTOCOL {
  SETUP_SET_STRING_BY_KEY SetStringByKey;  // 0
};

// ---- Variables read by the system-information build ----------------------------------
// "BornOnDate": eight ASCII digits, year (4), month (2), day (2).
constexpr EFI_GUID BORN_ON_DATE_GUID = {
    0x8c372886, 0xd814, 0x4e20, {0xa7, 0xc9, 0x88, 0xf1, 0xa7, 0x62, 0x95, 0xfa}};
