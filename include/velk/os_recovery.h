// The OS recovery driver's outside face: OS_RECOVERY_PROTOCOL, its identities, its own status
// codes, the request record it exchanges with the SMM recovery handler, and the interfaces of
// the platform components its start-up and recovery run call (the embedded device, the mode
// query and the report gate have headers of their own).
#pragma once
#include "uefi/base.h"

// ---- Identities ---------------------------------------------------------------------
// The driver's file GUID: its HII package list, its status-code caller ID, its SMM owner mark.
constexpr EFI_GUID OS_RECOVERY_FILE_GUID = {
    0x09f004d3, 0x38f7, 0x4dfe, {0xaf, 0xa2, 0xef, 0x2d, 0xee, 0x28, 0x41, 0x30}};
// Namespace of "OsRecoveryNeeded", "OsRecoveryPendingTrigger", "OsRecoveryStatus", ...
constexpr EFI_GUID RECOVERY_STATUS_GUID = {
    0xb4d7ec15, 0x4c55, 0x44cf, {0x8f, 0x08, 0x7d, 0xe5, 0xc2, 0x0e, 0x4e, 0xd0}};
// Namespace of "OsRecoveryInfoLog".
constexpr EFI_GUID RECOVERY_INFO_LOG_GUID = {
    0xec8feb88, 0xb1d1, 0x4f0f, {0xab, 0x9f, 0x86, 0xcd, 0xb5, 0x3e, 0xa4, 0x45}};
// Namespace of "AEDFactoryConfigFlags" (byte 0: an embedded recovery device is fitted).
constexpr EFI_GUID EMBEDDED_DEVICE_FLAGS_GUID = {
    0x3338e310, 0x34b9, 0x42a6, {0xa0, 0x6e, 0x94, 0xc1, 0xb5, 0x45, 0xfe, 0x26}};

// ---- OS_RECOVERY_PROTOCOL -----------------------------------------------------------
constexpr EFI_GUID OS_RECOVERY_PROTOCOL_GUID = {
    0x427c9b9e, 0x1470, 0x4251, {0x85, 0x56, 0xb2, 0x3f, 0x55, 0x20, 0xb5, 0x74}};

constexpr UINTN RECOVERY_REQUEST_DATA_SIZE = 32;

// Decides whether a recovery of Trigger (1 user, 2 boot failure, 3 application, 4 runtime
// protection) is due and runs it; RequestData is the 32-byte block of the SMM handler.
typedef EFI_STATUS(EFIAPI* OS_RECOVERY_START)(UINT32 Trigger, UINT8* RequestData);
// The notice shown when recovery after boot failure is on but no drive boot option is.
typedef EFI_STATUS(EFIAPI* OS_RECOVERY_SHOW_BOOT_FAILURE_NOTICE)(UINT32 Kind);

struct OS_RECOVERY_PROTOCOL {
  OS_RECOVERY_START StartRecovery;                           // 0
  OS_RECOVERY_SHOW_BOOT_FAILURE_NOTICE ShowBootFailureNotice;  // 1
};

// ---- Own status codes ---------------------------------------------------------------
constexpr EFI_STATUS RECOVERY_STATUS_BASE = 0xC300000000000000ull;
constexpr EFI_STATUS RECOVERY_DOWNLOAD_URL_MISSING = 0xC300000000000001ull;
constexpr EFI_STATUS RECOVERY_CONFIG_URL_MISSING = 0xC300000000000002ull;
constexpr EFI_STATUS RECOVERY_RAM_DISK_FAILED = 0xC300000000000003ull;
constexpr EFI_STATUS RECOVERY_INSTALL_FILES_FAILED = 0xC300000000000004ull;
constexpr EFI_STATUS RECOVERY_BOOT_FAILED = 0xC300000000000005ull;
constexpr EFI_STATUS RECOVERY_DOWNLOAD_URL_INVALID = 0xC300000000000006ull;
constexpr EFI_STATUS RECOVERY_SIGNATURE_INVALID = 0xC300000000000007ull;
constexpr EFI_STATUS RECOVERY_FILE_DIGEST_BAD = 0xC300000000000008ull;
constexpr EFI_STATUS RECOVERY_FILE_WRITE_FAILED = 0xC300000000000009ull;
constexpr EFI_STATUS RECOVERY_FILE_READ_FAILED = 0xC30000000000000Aull;
constexpr EFI_STATUS RECOVERY_DOWNLOAD_FAILED = 0xC30000000000000Bull;
constexpr EFI_STATUS RECOVERY_FILE_SIZE_BAD = 0xC30000000000000Cull;
constexpr EFI_STATUS RECOVERY_TRANSFER_TIMEOUT = 0xC30000000000000Dull;
constexpr EFI_STATUS RECOVERY_FILE_COPY_FAILED = 0xC30000000000000Eull;
constexpr EFI_STATUS RECOVERY_NO_VALID_MANIFEST = 0xC30000000000000Full;
constexpr EFI_STATUS RECOVERY_NO_LOCAL_RECOVERY = 0xC300000000000010ull;
constexpr EFI_STATUS RECOVERY_LOCAL_RECOVERY_FAILED = 0xC300000000000011ull;
constexpr EFI_STATUS RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED = 0xC300000000000012ull;

constexpr bool IsRecoveryStatusCode(EFI_STATUS Status) { return (Status >> 56) == 0xC3; }

// ---- Request record (SMM recovery handler) ------------------------------------------
constexpr EFI_GUID RECOVERY_SMM_HANDLER_GUID = {
    0x67511ba8, 0x5a25, 0x4bba, {0xac, 0x59, 0xf0, 0x0f, 0xeb, 0x85, 0xdf, 0xfa}};

enum RECOVERY_SMM_COMMAND : UINT8 {
  RecoveryCommandRead = 4,
  RecoveryCommandTriggerAccepted = 5,
  RecoveryCommandRunStarts = 6,
  RecoveryCommandUserCancelled = 7,
  RecoveryCommandRunFinished = 8,
};

#pragma pack(push, 1)
struct RECOVERY_REQUEST_RECORD {
  UINT8 RequestData[RECOVERY_REQUEST_DATA_SIZE];
  UINT8 Trigger;
  UINT32 Source;          // written by command 8 only; 4 when no source was reached
  UINT8 ResetRequested;   // set by the handler: the driver must cold-reset now
  UINT8 MarkerFlag;       // 1 when the full-boot marker was absent at End of DXE
};

// The 48-byte communication buffer of one exchange.
struct RECOVERY_SMM_MESSAGE {
  EFI_GUID HeaderGuid;    // RECOVERY_SMM_HANDLER_GUID
  UINT64 MessageLength;   // 24
  UINT64 DataAddress;     // physical address of the data copy; 0 without data
  UINT32 DataSize;        // in: bytes sent; out: bytes returned
  UINT8 Command;
  UINT8 Reserved[3];
  UINT64 ReturnStatus;    // EFI_NOT_FOUND before the call
};
#pragma pack(pop)
static_assert(sizeof(RECOVERY_REQUEST_RECORD) == 39);
static_assert(__builtin_offsetof(RECOVERY_REQUEST_RECORD, Trigger) == 32);
static_assert(__builtin_offsetof(RECOVERY_REQUEST_RECORD, Source) == 33);
static_assert(__builtin_offsetof(RECOVERY_REQUEST_RECORD, ResetRequested) == 37);
static_assert(__builtin_offsetof(RECOVERY_REQUEST_RECORD, MarkerFlag) == 38);
static_assert(sizeof(RECOVERY_SMM_MESSAGE) == 48);
static_assert(__builtin_offsetof(RECOVERY_SMM_MESSAGE, MessageLength) == 16);
static_assert(__builtin_offsetof(RECOVERY_SMM_MESSAGE, DataAddress) == 24);
static_assert(__builtin_offsetof(RECOVERY_SMM_MESSAGE, DataSize) == 32);
static_assert(__builtin_offsetof(RECOVERY_SMM_MESSAGE, Command) == 36);
static_assert(__builtin_offsetof(RECOVERY_SMM_MESSAGE, ReturnStatus) == 40);
constexpr UINT64 RECOVERY_SMM_MESSAGE_LENGTH = 24;

// Installed once the SMM recovery handler can be asked for the request record.
constexpr EFI_GUID RECOVERY_SMM_READY_PROTOCOL_GUID = {
    0x063de372, 0xce7e, 0x476f, {0xb5, 0x5d, 0x30, 0x22, 0x2d, 0x60, 0x66, 0x20}};

// ---- "OsRecoveryInfoLog" record (fields this driver writes) -------------------------
constexpr UINTN RECOVERY_INFO_LOG_COUNT_OFFSET = 0;
constexpr UINTN RECOVERY_INFO_LOG_ENTRY_OFFSET = 1;  // + 6 * i: UINT16 version, UINT32 source
constexpr UINTN RECOVERY_INFO_LOG_ENTRY_SIZE = 6;
constexpr UINTN RECOVERY_INFO_LOG_MAX_ENTRIES = 4;
constexpr UINTN RECOVERY_INFO_LOG_REFRESHED_OFFSET = 40;
constexpr UINTN RECOVERY_INFO_LOG_ERROR_OFFSET = 44;
constexpr UINTN RECOVERY_INFO_LOG_MIN_SIZE = 48;

// ---- Status-code report of a failed source or candidate -----------------------------
constexpr UINT32 RECOVERY_REPORT_CODE_TYPE = 0x40000001;
constexpr UINT32 RECOVERY_REPORT_CODE_VALUE = 0xF0870000;
#pragma pack(push, 1)
struct RECOVERY_FAILURE_REPORT {
  UINT64 Reserved;   // 0
  UINT16 Tag;        // 0x2C84
  UINT8 Kind;        // 2
  UINT8 Source;      // 0..3
  UINT32 Code;       // low 32 bits of an own status code, else 0xFFFFFFFF
};
#pragma pack(pop)
static_assert(sizeof(RECOVERY_FAILURE_REPORT) == 16);
static_assert(__builtin_offsetof(RECOVERY_FAILURE_REPORT, Tag) == 8);
static_assert(__builtin_offsetof(RECOVERY_FAILURE_REPORT, Code) == 12);
constexpr UINT16 RECOVERY_FAILURE_REPORT_TAG = 0x2C84;
constexpr UINT8 RECOVERY_FAILURE_REPORT_KIND = 2;

// ---- PCDs the driver sets -----------------------------------------------------------
// Mirrors "VelkCpr" byte 0 (feature enabled), in the recovery token space.
constexpr EFI_GUID RECOVERY_PCD_TOKEN_SPACE_GUID = {
    0x4ecde820, 0x892d, 0x4b17, {0x86, 0x09, 0x34, 0x5c, 0xd6, 0x1e, 0x06, 0xd2}};
constexpr UINTN RECOVERY_ENABLED_PCD_TOKEN = 0x2000002B;
// Default token space: the boot path's reset on a memory-type change; off during a run.
constexpr UINTN RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN = 551;
// The dynamic-ex boolean that makes the boot path reset after it changed "MemoryTypeInformation".
constexpr EFI_GUID MEMORY_TYPE_RESET_PCD_TOKEN_SPACE_GUID = {
    0x63826333, 0xe603, 0x4b1c, {0x9e, 0xfa, 0x08, 0x18, 0x67, 0xc7, 0xe0, 0x17}};
constexpr UINTN MEMORY_TYPE_RESET_PCD_TOKEN = 2;

// ---- Event groups and notification GUIDs --------------------------------------------
// Signalled on the fast-boot path when a recovery must take the full boot instead.
constexpr EFI_GUID FAST_BOOT_RESET_EVENT_GROUP_GUID = {
    0x6bddaa89, 0x7c19, 0x4332, {0x97, 0x94, 0xad, 0xe1, 0x57, 0xc5, 0x6e, 0xcc}};
// Installed when the boot-order clean-up of the platform's special mode is due.
constexpr EFI_GUID BOOT_ORDER_CLEAN_UP_PROTOCOL_GUID = {
    0xe42185cb, 0xe4db, 0x4ce3, {0xb0, 0x49, 0xe9, 0x9a, 0x3c, 0xd9, 0x36, 0xf8}};

// ---- LOCAL_RECOVERY_PROTOCOL --------------------------------------------------------
constexpr EFI_GUID LOCAL_RECOVERY_PROTOCOL_GUID = {
    0x1c415059, 0xb666, 0x4a24, {0xa3, 0xb2, 0xa9, 0x0e, 0x09, 0xea, 0x3a, 0x66}};
typedef EFI_STATUS(EFIAPI* LOCAL_RECOVERY_START)(UINT32 Trigger, UINT8* RequestData);
struct LOCAL_RECOVERY_PROTOCOL {
  LOCAL_RECOVERY_START Start;  // 0
};

// ---- RECOVERY_CANCEL_PROTOCOL -------------------------------------------------------
constexpr EFI_GUID RECOVERY_CANCEL_PROTOCOL_GUID = {
    0xa930f125, 0xc24e, 0x4e80, {0xab, 0x2a, 0x10, 0x9c, 0x7f, 0x9c, 0x19, 0x53}};
typedef EFI_STATUS(EFIAPI* RECOVERY_CANCEL_RESERVED)();
typedef EFI_STATUS(EFIAPI* RECOVERY_CANCEL_CONFIRM)();
struct RECOVERY_CANCEL_PROTOCOL {
  RECOVERY_CANCEL_RESERVED Reserved[4];  // 0..3, not used by this driver
  RECOVERY_CANCEL_CONFIRM Cancel;        // 4: success lets the cancel go on
};

// ---- LABEL_FILTER_PROTOCOL ----------------------------------------------------------
constexpr EFI_GUID LABEL_FILTER_PROTOCOL_GUID = {
    0x7d3edd82, 0x80e4, 0x49b8, {0xb5, 0x6c, 0xa5, 0x81, 0x3f, 0xe4, 0xe3, 0x24}};
typedef EFI_STATUS(EFIAPI* LABEL_FILTER_REGISTER)(CHAR16* Label, UINTN CharsWithNul);
typedef BOOLEAN(EFIAPI* LABEL_FILTER_IS_REGISTERED)(CHAR16* Label);
struct LABEL_FILTER_PROTOCOL {
  LABEL_FILTER_REGISTER Register;          // 0
  LABEL_FILTER_IS_REGISTERED IsRegistered;  // 1
};

// ---- RECOVERY_CONFIG_PROTOCOL -------------------------------------------------------
constexpr EFI_GUID RECOVERY_CONFIG_PROTOCOL_GUID = {
    0xc77043d6, 0x1d67, 0x49cb, {0x9c, 0x27, 0x0f, 0x88, 0x1d, 0xcb, 0xd4, 0x45}};
constexpr UINTN RECOVERY_CONFIG_RECORD_SIZE = 320;
constexpr UINTN RECOVERY_CONFIG_FAILOVER_MASK_SIZE = 26;
constexpr UINTN RECOVERY_CONFIG_FLAGS_SIZE = 8;
constexpr UINTN RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE = 56;
typedef EFI_STATUS(EFIAPI* RECOVERY_CONFIG_READ_RECORD)(UINT8* Record);
typedef EFI_STATUS(EFIAPI* RECOVERY_CONFIG_READ_FLAGS)(UINT8* Buffer, UINTN Size);
typedef EFI_STATUS(EFIAPI* RECOVERY_CONFIG_RESERVED)();
typedef EFI_STATUS(EFIAPI* RECOVERY_CONFIG_READ_ENTRY)(UINTN Kind, UINTN Index, UINT8* Entry);
struct RECOVERY_CONFIG_PROTOCOL {
  RECOVERY_CONFIG_READ_RECORD ReadAgentSource;    // 0: record 1
  RECOVERY_CONFIG_READ_RECORD ReadImageSource;    // 1: record 2
  RECOVERY_CONFIG_READ_RECORD ReadFailoverMask;   // 2: 26 bytes
  RECOVERY_CONFIG_READ_FLAGS ReadTriggerFlags;    // 3: 8 bytes
  RECOVERY_CONFIG_READ_FLAGS ReadConfigFlags;     // 4: 8 bytes
  RECOVERY_CONFIG_RESERVED Reserved5;             // 5
  RECOVERY_CONFIG_READ_ENTRY ReadFailoverEntry;   // 6: kind 2, 56 bytes
};

// Hooks called at entry when a recovery is pending and configuration flag bit 4 is set.
constexpr EFI_GUID RECOVERY_PENDING_HOOK1_PROTOCOL_GUID = {
    0x1a3f7613, 0x2b6f, 0x40df, {0xae, 0xae, 0x05, 0xfc, 0x55, 0x2a, 0x73, 0x72}};
constexpr EFI_GUID RECOVERY_PENDING_HOOK2_PROTOCOL_GUID = {
    0xcb89f0a3, 0xdb6c, 0x4923, {0xb9, 0x40, 0x8a, 0xa1, 0x9d, 0x7b, 0x97, 0x1c}};
typedef VOID(EFIAPI* RECOVERY_PENDING_HOOK_RUN)();
struct RECOVERY_PENDING_HOOK_PROTOCOL {
  RECOVERY_PENDING_HOOK_RUN Run;  // 0
};
