// The built-in camera controllers: the "CameraInfo" record, the firmware image types, the
// update records the firmware-update framework hands to the camera driver, and the outside
// protocols and named events the camera driver meets (camera location, update framework,
// update notice, file save).
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"

// ---- Camera record ("CameraInfo" under PLATFORM_VARIABLE_GUID) ---------------------------
constexpr UINT8 CAMERA_KIND_REALTEK = 1;
constexpr UINT8 CAMERA_KIND_SUNPLUS = 2;
constexpr UINT8 CAMERA_LOCATION_FRONT = 0x20;  // the front camera, or the only one
constexpr UINT8 CAMERA_LOCATION_REAR = 0x21;
constexpr UINT16 CAMERA_ABSENT_ID = 0xFFFF;

#pragma pack(push, 1)
struct CAMERA_ENTRY {
  UINT8 Kind;
  UINT8 Location;
  UINT32 Version;  // the device's bcdDevice, zero-extended
  UINT16 IdVendor;
  UINT16 IdProduct;
};
static_assert(sizeof(CAMERA_ENTRY) == 10);
static_assert(offsetof(CAMERA_ENTRY, Version) == 2);
static_assert(offsetof(CAMERA_ENTRY, IdVendor) == 6);
static_assert(offsetof(CAMERA_ENTRY, IdProduct) == 8);

// Entry bytes without a camera are 0xFF; Crc32 covers all 24 bytes with itself zeroed.
struct CAMERA_INFO {
  CAMERA_ENTRY Entry[2];
  UINT32 Crc32;
};
static_assert(sizeof(CAMERA_INFO) == 24);
static_assert(offsetof(CAMERA_INFO, Crc32) == 20);
#pragma pack(pop)

constexpr UINT32 CAMERA_INFO_ATTRIBUTES = 0x7;     // non-volatile, boot service, runtime
constexpr UINT32 CAMERA_FW_VERSION_ATTRIBUTES = 0x6;  // "CommonBuiltInDevsFwV": volatile
constexpr UINTN CAMERA_FW_VERSION_SIZE = 400;

// ---- Firmware image types (second camera of a family takes the second GUID) -------------
constexpr EFI_GUID REALTEK_IMAGE1_GUID = {0xB58CFC31, 0x3A86, 0x6286, {0xA6, 0x20, 0xF2, 0xA1, 0xC6, 0xC0, 0x3A, 0xC2}};
constexpr EFI_GUID REALTEK_IMAGE2_GUID = {0x0F3A9E4E, 0x18EB, 0x695C, {0xAF, 0x06, 0x12, 0x4C, 0x95, 0xAE, 0x64, 0x9B}};
constexpr EFI_GUID SUNPLUS_IMAGE1_GUID = {0xBAE9716C, 0xE96D, 0x6083, {0x96, 0xE2, 0xA8, 0x6D, 0xA2, 0xAC, 0x80, 0xF6}};
constexpr EFI_GUID SUNPLUS_IMAGE2_GUID = {0xD381E9E2, 0x75C8, 0x4F64, {0xB3, 0xB8, 0x43, 0x81, 0xB1, 0x57, 0x4D, 0x80}};

// The camera driver's string package list (1 = language name, 2 = device title, 3 = empty).
constexpr EFI_GUID CAMERA_STRINGS_GUID = {0xF78A1DAC, 0xFC61, 0x9697, {0xA3, 0x2B, 0x9A, 0xA6, 0x1E, 0x59, 0x16, 0x2B}};
constexpr UINT16 CAMERA_STRING_TITLE = 2;
constexpr UINT16 CAMERA_STRING_EMPTY = 3;

// Extension unit of the first controller family, named by this GUID in its class-specific
// video-control descriptor (type 0x24, subtype 0x06, GUID at offset 4).
constexpr EFI_GUID REALTEK_XU_GUID = {0x1229A78C, 0x47B4, 0x4094, {0xB0, 0xCE, 0xDB, 0x07, 0x38, 0x6F, 0xB9, 0x38}};
// Firmware-volume file of the first family's firmware-management driver.
constexpr EFI_GUID REALTEK_FMP_FILE_GUID = {
    0x39EC181A, 0x11BF, 0x6F06, {0x85, 0x5B, 0x62, 0xCD, 0x65, 0x32, 0x56, 0x9C}};
// Namespace of the 12-byte variables "Realtek" and "Sunplus"; bytes 8..11 are the value
// registered with the update framework.
constexpr EFI_GUID CAMERA_VENDOR_DATA_GUID = {
    0x50A24076, 0xB36E, 0x44F7, {0xA7, 0x0D, 0x7D, 0xB9, 0xA6, 0xBF, 0xC3, 0x06}};
constexpr UINT32 CAMERA_DEFAULT_VENDOR_VALUE = 0x14010000;

// ---- Named events ------------------------------------------------------------------------
// Installed by the platform once the USB devices are connected.
constexpr EFI_GUID DEVICE_SCAN_EVENT_GUID = {
    0xDBC9FD21, 0xFAD8, 0x45B0, {0x9E, 0x78, 0x27, 0x15, 0x88, 0x67, 0xCC, 0x93}};
// Signalled after each camera update.
constexpr EFI_GUID UPDATE_DONE_EVENT_GUID = {
    0x1F33CFA4, 0xDCE9, 0x4B77, {0x80, 0x52, 0xF2, 0x76, 0x5F, 0x7C, 0xF7, 0x91}};

// ---- Update records ----------------------------------------------------------------------
// A capsule-shaped header; the payload starts at HeaderSize and is RecordSize - HeaderSize
// bytes long. The record handed to the update handler carries a payload that is itself a
// sequence of such records.
struct CAMERA_UPDATE_RECORD {
  EFI_GUID ImageTypeId;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 RecordSize;
  UINT32 Version;
};
static_assert(sizeof(CAMERA_UPDATE_RECORD) == 32);
static_assert(offsetof(CAMERA_UPDATE_RECORD, Version) == 28);

typedef EFI_STATUS(EFIAPI* CAMERA_UPDATE_HANDLER)(CAMERA_UPDATE_RECORD* Record);

// "FirmwareUpdate" (PLATFORM_VARIABLE_GUID): UINT32 Count at 0, Count entries from byte 16.
constexpr UINTN FIRMWARE_UPDATE_ENTRIES_OFFSET = 16;
#pragma pack(push, 1)
struct FIRMWARE_UPDATE_ENTRY {
  EFI_GUID ImageTypeId;
  UINT8 Reserved1[24];
  UINT32 Flags;
  UINT8 Reserved2[64];
  CHAR8 FileName[64];  // NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FIRMWARE_UPDATE_ENTRY) == 172);
static_assert(offsetof(FIRMWARE_UPDATE_ENTRY, Flags) == 40);
static_assert(offsetof(FIRMWARE_UPDATE_ENTRY, FileName) == 108);
constexpr UINT32 FIRMWARE_UPDATE_KEEP_COPY = 1u << 2;

// ---- CAMERA_LOCATION_PROTOCOL ------------------------------------------------------------
constexpr EFI_GUID CAMERA_LOCATION_PROTOCOL_GUID = {
    0x5B4CB5FD, 0x42F4, 0x27A0, {0xCC, 0xEB, 0xD9, 0xA2, 0x8E, 0x6B, 0x91, 0xFC}};

typedef EFI_STATUS(EFIAPI* CAMERA_LOCATION_RESERVED)(VOID);
// *Location: CAMERA_LOCATION_FRONT or CAMERA_LOCATION_REAR for a built-in camera; any other
// value or an error means the device is not one.
typedef EFI_STATUS(EFIAPI* CAMERA_GET_LOCATION)(EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINT32* Location,
                                                UINTN Reserved1, UINTN Reserved2);

struct CAMERA_LOCATION_PROTOCOL {
  CAMERA_LOCATION_RESERVED Reserved0;  // 0
  CAMERA_GET_LOCATION GetLocation;     // 1
};
static_assert(sizeof(CAMERA_LOCATION_PROTOCOL) == 2 * 8);

// ---- FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL --------------------------------------------------
constexpr EFI_GUID FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL_GUID = {
    0xD2121B93, 0x10B1, 0x4AA3, {0xB9, 0xF7, 0xFD, 0x83, 0x2A, 0xB2, 0x55, 0xA1}};

// The values the camera driver registers with.
constexpr UINT32 CAMERA_DEVICE_TYPE = 2;
constexpr UINT32 CAMERA_INSTANCE_COUNT = 1;
constexpr UINT32 CAMERA_CAPABILITIES = 0x8010;
constexpr UINT32 CAMERA_ATTRIBUTES = 0x0D;
// SetUpdateState states.
constexpr UINT32 UPDATE_STATE_DONE = 0;
constexpr UINT32 UPDATE_STATE_STARTED = 1;

typedef EFI_STATUS(EFIAPI* FW_UPDATE_REGISTER_DEVICE)(const EFI_GUID* ImageTypeId, UINT32 DeviceType,
                                                      UINT32 VendorValue, UINT32 InstanceCount, UINT32 Capabilities,
                                                      UINT32 Attributes, const CHAR8* ImageName,
                                                      const CHAR8* VendorName, CAMERA_UPDATE_HANDLER Handler);
// Strings are taken by id from the package list StringPackageGuid.
typedef EFI_STATUS(EFIAPI* FW_UPDATE_SHOW_PROGRESS)(const EFI_GUID* StringPackageGuid, UINT16 TitleStringId,
                                                    UINT16 LineStringId, UINT16 NoteStringId, UINT16 DeviceStringId,
                                                    const CHAR16* CurrentVersionText, const CHAR16* NewVersionText,
                                                    UINTN Percent, UINTN Flags);
typedef EFI_STATUS(EFIAPI* FW_UPDATE_RESERVED)(VOID);
typedef EFI_STATUS(EFIAPI* FW_UPDATE_SET_UPDATE_STATE)(const EFI_GUID* ImageTypeId, UINT32 NewVersion, UINT32 State,
                                                       UINT32 Value);

struct FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL {
  FW_UPDATE_REGISTER_DEVICE RegisterDevice;  // 0
  FW_UPDATE_SHOW_PROGRESS ShowProgress;      // 1
  FW_UPDATE_RESERVED Reserved[6];            // 2..7
  FW_UPDATE_SET_UPDATE_STATE SetUpdateState;  // 8
};
static_assert(offsetof(FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL, SetUpdateState) == 8 * 8);

// ---- UPDATE_NOTICE_PROTOCOL ----------------------------------------------------------------
constexpr EFI_GUID UPDATE_NOTICE_PROTOCOL_GUID = {
    0x11B34006, 0xD85B, 0x4D0A, {0xA2, 0x90, 0xD5, 0xA5, 0x71, 0x31, 0x0E, 0xF7}};
constexpr UINTN UPDATE_NOTICE_CAMERA_RECORD = 0x254;

typedef EFI_STATUS(EFIAPI* UPDATE_NOTICE_RESERVED)(VOID);
typedef EFI_STATUS(EFIAPI* UPDATE_NOTICE_NOTIFY)(UINTN Code, const VOID* Record);

struct UPDATE_NOTICE_PROTOCOL {
  UPDATE_NOTICE_RESERVED Reserved[18];  // 0..17
  UPDATE_NOTICE_NOTIFY Notify;          // 18
};
static_assert(offsetof(UPDATE_NOTICE_PROTOCOL, Notify) == 18 * 8);

// ---- FILE_SAVE_PROTOCOL --------------------------------------------------------------------
constexpr EFI_GUID FILE_SAVE_PROTOCOL_GUID = {
    0xCA14C842, 0xBAB8, 0x4ED1, {0xA5, 0x61, 0xE5, 0x5A, 0x8A, 0x33, 0x0C, 0x50}};
constexpr UINT32 FILE_SAVE_SYSTEM_PARTITION = 1;

// Writes Size bytes of Data to Path on the volume Target selects (creating or replacing it).
typedef EFI_STATUS(EFIAPI* FILE_SAVE_WRITE)(UINT32 Target, UINTN Reserved1, UINTN Reserved2, const CHAR16* Path,
                                            const VOID* Data, UINTN Size);

struct FILE_SAVE_PROTOCOL {
  FILE_SAVE_WRITE WriteFile;  // 0
};
