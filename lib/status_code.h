// Status-code reporting through the platform's status-code service, located on first use.
// Progress and error codes are passed on; debug codes are not reported.
#pragma once
#include "uefi/protocol/status_code.h"

// The caller ID used when a report names none: the module's own file GUID.
VOID SetStatusCodeCallerId(const EFI_GUID* CallerId);

// Reports with ExtendedDataSize bytes of data framed by an EFI_STATUS_CODE_DATA header of
// type ExtendedDataGuid (EFI_STATUS_CODE_SPECIFIC_DATA_GUID when NULL). CallerId NULL uses
// the module's caller ID. EFI_UNSUPPORTED when the code type is not reported or the
// service is absent; EFI_INVALID_PARAMETER for data over 65535 bytes or data NULL with a size.
EFI_STATUS ReportStatusCodeEx(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                              const EFI_GUID* CallerId, const EFI_GUID* ExtendedDataGuid,
                              const VOID* ExtendedData, UINTN ExtendedDataSize);
// A report without extended data, instance 0, with the module's caller ID.
EFI_STATUS ReportStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value);
