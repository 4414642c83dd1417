// The status-code service: progress and error reports with optional extended data.
#pragma once
#include "uefi/base.h"

// Defines how firmware code reports progress, errors and debug events through one function. A
// report pairs a type, holding the kind and error severity, with a value split by masks into
// class, sub-class and operation. Optional extra data starts with a header that gives its own
// size, the payload size and a GUID naming the format.
typedef UINT32 EFI_STATUS_CODE_TYPE;
typedef UINT32 EFI_STATUS_CODE_VALUE;

// ---- Code types: the kind in the low byte, the severity of errors in the high byte ----
constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_TYPE_MASK = 0x000000FF;
// A major error is EFI_ERROR_CODE | EFI_ERROR_MAJOR = 0x80000002; the type mask gives back 2 and
// this one 0x80000000.
constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_SEVERITY_MASK = 0xFF000000;
constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x00000001;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_CODE = 0x00000002;
constexpr EFI_STATUS_CODE_TYPE EFI_DEBUG_CODE = 0x00000003;
// Severities are values, not flags: 0x90000000 also contains the major bit, so mask first and
// compare for equality.
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MINOR = 0x40000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MAJOR = 0x80000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNRECOVERED = 0x90000000;
constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNCONTAINED = 0xA0000000;

// ---- Code values: class, sub-class, operation ----------------------------
constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_CLASS_MASK = 0xFF000000;
// For 0x03041001 the masks give class 0x03000000, sub-class 0x00040000 and operation 0x1001.
constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_SUBCLASS_MASK = 0x00FF0000;
constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_OPERATION_MASK = 0x0000FFFF;
constexpr EFI_STATUS_CODE_VALUE EFI_SUBCLASS_SPECIFIC = 0x00001000;
constexpr EFI_STATUS_CODE_VALUE EFI_OEM_SPECIFIC = 0x00008000;

constexpr EFI_STATUS_CODE_VALUE EFI_COMPUTING_UNIT = 0x00000000;
constexpr EFI_STATUS_CODE_VALUE EFI_PERIPHERAL = 0x01000000;
constexpr EFI_STATUS_CODE_VALUE EFI_IO_BUS = 0x02000000;
constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE = 0x03000000;

constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_UNSPECIFIED = EFI_SOFTWARE | 0x00000000;
constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_CORE = EFI_SOFTWARE | 0x00040000;
constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_BS_DRIVER = EFI_SOFTWARE | 0x00050000;
constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_RT_DRIVER = EFI_SOFTWARE | 0x00060000;
constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_BOOT_SERVICE = EFI_SOFTWARE | 0x00100000;

// ---- Extended data ---------------------------------------------------------
// Header of the data passed with a report; Size bytes of data follow it.
#pragma pack(push, 1)
struct EFI_STATUS_CODE_DATA {
  // Find the payload by skipping HeaderSize bytes from the start. With 16 bytes of payload,
  // HeaderSize is 20, Size is 16 and the whole block is 36.
  UINT16 HeaderSize;
  UINT16 Size;
  EFI_GUID Type;
};
#pragma pack(pop)
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

constexpr EFI_GUID EFI_STATUS_CODE_SPECIFIC_DATA_GUID = {
    0x335984bd, 0xe805, 0x409a, {0xb8, 0xf8, 0xd2, 0x7e, 0xce, 0x5f, 0xf7, 0xa6}};

// ---- Protocol --------------------------------------------------------------
constexpr EFI_GUID EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID = {
    0xd2b2b828, 0x0826, 0x48a7, {0xb3, 0xdf, 0x98, 0x3c, 0x00, 0x60, 0x24, 0xf0}};

typedef EFI_STATUS(EFIAPI* EFI_REPORT_STATUS_CODE)(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                   UINT32 Instance, const EFI_GUID* CallerId,
                                                   const EFI_STATUS_CODE_DATA* Data);

// Unlike many protocols, its function takes no This pointer.
struct EFI_STATUS_CODE_PROTOCOL {
  EFI_REPORT_STATUS_CODE ReportStatusCode;
};
