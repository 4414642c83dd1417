// What SetupFormsDxe shares with other drivers: its form-set GUIDs, the strings-only package
// list, the two lookup protocols, the per-form-set context and its management-mode messages.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_config_access.h"
#include "velk/platform_variables.h"

// ---- Form sets ------------------------------------------------------------------------
constexpr EFI_GUID SETUP_MAIN_FORMSET_GUID = {
    0x4d2b0b66, 0x3c1e, 0x4115, {0xb8, 0x10, 0x30, 0xef, 0x86, 0x69, 0xeb, 0x08}};
constexpr EFI_GUID SETUP_ADVANCED_FORMSET_GUID = {
    0x61f90f18, 0x922d, 0x4f5a, {0xba, 0x21, 0x5d, 0x11, 0xed, 0x8d, 0xd1, 0xd5}};
constexpr EFI_GUID SETUP_SECURITY_FORMSET_GUID = {
    0xd6e5d4dd, 0x1537, 0x4680, {0xb8, 0x04, 0x67, 0x6f, 0xb7, 0xe3, 0x6d, 0xb5}};
constexpr EFI_GUID SETUP_UEFI_DRIVERS_FORMSET_GUID = {
    0x23d6d0fe, 0x1f6f, 0x4260, {0x8a, 0xe2, 0x5e, 0x97, 0xbf, 0x09, 0xb0, 0xc9}};

// Class GUIDs of the FORM_SET opcodes: the setup tabs, and the driver-configuration tab.
constexpr EFI_GUID SETUP_FORMSET_CLASS_GUID = {
    0x940591d7, 0xbf74, 0x4a56, {0xaf, 0xac, 0xf7, 0xa0, 0x2b, 0xea, 0xe0, 0x23}};
constexpr EFI_GUID SETUP_DRIVERS_FORMSET_CLASS_GUID = {
    0xe58809f8, 0xfbc1, 0x48e2, {0x88, 0x3a, 0xa3, 0x0f, 0xdc, 0x4b, 0x44, 0x1e}};

// Store "G" of the catalogue ("VelkNetworkTransferOptDns").
constexpr EFI_GUID SETUP_NETWORK_DNS_VARIABLE_GUID = {
    0x6718cecf, 0xd788, 0x11e3, {0xa2, 0x00, 0x78, 0xe7, 0xd1, 0xaf, 0x36, 0xd1}};

// The shared string set registered alone (no driver handle): dialog titles and messages.
// Its first eight bytes are also the driver's owner mark on borrowed SMM buffers.
constexpr EFI_GUID SETUP_FORMS_STRINGS_GUID = {
    0xa0a3fec9, 0xfe9d, 0x4ce7, {0x8d, 0xb4, 0x9c, 0x54, 0xf3, 0xf1, 0x9e, 0x5a}};

// Index of each form set in the table of contexts (the order of registration).
enum SETUP_FORMSET_INDEX : UINT8 {
  SetupFormSetUefiDrivers = 0,
  SetupFormSetAdvanced = 1,
  SetupFormSetSecurity = 2,
  SetupFormSetMain = 3,
  SetupFormSetCount = 4,
};

// ---- Per-form-set context -------------------------------------------------------------
constexpr UINT64 SETUP_FORMSET_CONTEXT_SIGNATURE = 0x49534D53;  // "SMSI"

struct SETUP_FORMSET_CONTEXT {
  UINT64 Signature;
  EFI_HANDLE DriverHandle;  // carries the device path and ConfigAccess
  EFI_HII_HANDLE HiiHandle;
  EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
  EFI_GUID FormSetGuid;
};
static_assert(sizeof(SETUP_FORMSET_CONTEXT) == 64);

// The context whose ConfigAccess member is Access.
inline SETUP_FORMSET_CONTEXT* SetupFormSetContextFromAccess(const EFI_HII_CONFIG_ACCESS_PROTOCOL* Access) {
  return reinterpret_cast<SETUP_FORMSET_CONTEXT*>(reinterpret_cast<UINTN>(Access) -
                                                  offsetof(SETUP_FORMSET_CONTEXT, ConfigAccess));
}

// ---- SETUP_FORMSET_HANDLE_PROTOCOL ----------------------------------------------------
constexpr EFI_GUID SETUP_FORMSET_HANDLE_PROTOCOL_GUID = {
    0x456d3ac5, 0xcaf0, 0x4e4a, {0xa0, 0x6c, 0x9e, 0xbe, 0x60, 0xd3, 0xc5, 0xf1}};

// The HII handle of the form set with that GUID; NULL when it is none of the four.
typedef EFI_HII_HANDLE(EFIAPI* SETUP_GET_FORMSET_HII_HANDLE)(const EFI_GUID* FormSetGuid);

struct SETUP_FORMSET_HANDLE_PROTOCOL {
  SETUP_GET_FORMSET_HII_HANDLE GetFormSetHiiHandle;  // 0
};

// ---- SETUP_STRING_KEY_PROTOCOL --------------------------------------------------------
constexpr EFI_GUID SETUP_STRING_KEY_PROTOCOL_GUID = {
    0xbd5c43f3, 0x7beb, 0x4764, {0x85, 0x5c, 0x22, 0xa1, 0xd7, 0x93, 0xad, 0xec}};

// Keys name the run-time placeholders of the forms: 0..131 exist; above this one is invalid.
constexpr UINT32 SETUP_STRING_KEY_LIMIT = 138;

// The package list and string id behind Key. EFI_INVALID_PARAMETER for NULL outputs or a key
// above the limit; EFI_NOT_FOUND for an unknown key or a form set not in the database.
typedef EFI_STATUS(EFIAPI* SETUP_LOOKUP_STRING_KEY)(UINT32 Key, EFI_HII_HANDLE* Handle, UINT16* StringId);

struct SETUP_STRING_KEY_PROTOCOL {
  SETUP_LOOKUP_STRING_KEY LookupStringKey;  // 0
};

// ---- Management-mode messages ---------------------------------------------------------
// Two bytes sent as zero; byte 1 of the answer is a platform flag.
constexpr EFI_GUID PLATFORM_FLAGS_SMM_GUID = {
    0xfefb7305, 0x20a7, 0x4780, {0x88, 0x48, 0xf8, 0xac, 0xfe, 0xae, 0xb7, 0x2e}};
constexpr UINTN PLATFORM_FLAGS_MESSAGE_LENGTH = 2;

// FACTORY_DATA_REQUEST: checks or commits factory data in the handler's keeping.
constexpr EFI_GUID FACTORY_DATA_SMM_GUID = {
    0x3b46cda7, 0x0bd6, 0x4323, {0xa0, 0x3b, 0xbd, 0xf9, 0x4a, 0x02, 0x3f, 0x0a}};

enum FACTORY_DATA_COMMAND : UINT64 {
  FactoryDataValidateConfig = 0,  // is the string a valid "FactoryConfig"?
  FactoryDataCommitConfig = 1,    // store it as "FactoryConfig"
  FactoryDataCommitBuildId = 2,   // store it as "BuildId"
};

#pragma pack(push, 1)
struct FACTORY_DATA_REQUEST {
  UINT64 Command;  // FACTORY_DATA_COMMAND
  UINT64 String;   // address of a borrowed copy of the UTF-16 string, terminator included
  UINT64 Status;   // sent as EFI_INVALID_PARAMETER, answered by the handler
};
#pragma pack(pop)
static_assert(sizeof(FACTORY_DATA_REQUEST) == 24);
static_assert(offsetof(FACTORY_DATA_REQUEST, String) == 8);
static_assert(offsetof(FACTORY_DATA_REQUEST, Status) == 16);
