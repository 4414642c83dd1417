/*
 * Passes variable writes through to the firmware and, when one fails, packs the header, name and
 * data into one buffer and sends it as a status code. Reporting is best effort and does not change
 * the status the caller gets.
 */
#include "os_recovery/boot/variable_write_report.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/status_code.h"
#include "lib/unicode_string.h"

namespace {

constexpr UINTN kMaxReportBytes = 0xFFFF;  // what one status code can carry

VOID ReportWriteFailure(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes, UINTN Size, const VOID* Data,
                        EFI_STATUS Status) {
  const UINTN nameSize = StrSize(Name);
  UINTN dataSize = Data != nullptr ? Size : 0;
  if (sizeof(BOOT_VARIABLE_WRITE_FAILURE) + nameSize > kMaxReportBytes) return;
  // The data is cut to fit, the name never is. "Boot0001" takes 18 bytes with its NUL, so 65535 -
  // 44 - 18 leaves 65473 bytes for data.
  if (sizeof(BOOT_VARIABLE_WRITE_FAILURE) + nameSize + dataSize > kMaxReportBytes)
    dataSize = kMaxReportBytes - sizeof(BOOT_VARIABLE_WRITE_FAILURE) - nameSize;
  const UINTN total = sizeof(BOOT_VARIABLE_WRITE_FAILURE) + nameSize + dataSize;
  PoolPtr<UINT8> report(static_cast<UINT8*>(AllocateZeroPool(total)));
  if (!report) return;
  // DataSize records the bytes carried, which may be fewer than the write attempted.
  BOOT_VARIABLE_WRITE_FAILURE head = {*Guid, nameSize, dataSize, Status, Attributes};
  CopyMem(report.Get(), &head, sizeof(head));
  CopyMem(report.Get() + sizeof(head), Name, nameSize);
  if (dataSize != 0) CopyMem(report.Get() + sizeof(head) + nameSize, Data, dataSize);
  ReportStatusCodeEx(EFI_ERROR_CODE | EFI_ERROR_MINOR, BOOT_VARIABLE_WRITE_ERROR, 0, nullptr, nullptr, report.Get(),
                     total);
}

}  // namespace

EFI_STATUS SetBootVariable(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes, UINTN Size, const VOID* Data) {
  const EFI_STATUS status = gRT->SetVariable(Name, Guid, Attributes, Size, Data);
  if (EFI_ERROR(status)) ReportWriteFailure(Name, Guid, Attributes, Size, Data, status);
  return status;
}
