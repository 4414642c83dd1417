#include "os_recovery/run/status_log.h"

#include "lib/events.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/status_code.h"
#include "lib/variables.h"
#include "os_recovery/run/recovery_steps.h"
#include "velk/os_recovery.h"
#include "velk/platform_mode.h"

namespace {

constexpr UINT32 kPersistent = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                               EFI_VARIABLE_RUNTIME_ACCESS;

constinit REPORT_GATE_PROTOCOL* mReportGate = nullptr;
constinit VOID* mReportGateRegistration = nullptr;

VOID EFIAPI OnReportGateInstalled(EFI_EVENT Event, VOID*) {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&REPORT_GATE_PROTOCOL_GUID, mReportGateRegistration, &interface))) return;
  mReportGate = static_cast<REPORT_GATE_PROTOCOL*>(interface);
  gBS->CloseEvent(Event);
}

// Read-modify-write of "OsRecoveryInfoLog" at its current size; the driver never creates it.
template <typename Edit> VOID EditInfoLog(Edit edit) {
  PoolPtr<UINT8> log;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"OsRecoveryInfoLog", &RECOVERY_INFO_LOG_GUID, reinterpret_cast<VOID**>(log.OutParam()),
                             &size)))
    return;
  edit(log.Get(), size);
  gRT->SetVariable(u"OsRecoveryInfoLog", &RECOVERY_INFO_LOG_GUID, kPersistent, size, log.Get());
}

// Fields beyond a short record are left out rather than written past its end.
template <typename T> VOID PutField(UINT8* Log, UINTN Size, UINTN Offset, T Value) {
  if (Offset + sizeof(T) <= Size) CopyMem(Log + Offset, &Value, sizeof(T));
}

}  // namespace

VOID LocateReportGate() {
  mReportGate = nullptr;
  VOID* interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&REPORT_GATE_PROTOCOL_GUID, nullptr, &interface))) {
    mReportGate = static_cast<REPORT_GATE_PROTOCOL*>(interface);
    return;
  }
  CreateProtocolNotifyEvent(&REPORT_GATE_PROTOCOL_GUID, TPL_CALLBACK, OnReportGateInstalled, nullptr,
                            &mReportGateRegistration);
}

VOID WriteRecoveryInfoLog() {
  EditInfoLog([](UINT8* log, UINTN size) {
    PutField<UINT8>(log, size, RECOVERY_INFO_LOG_COUNT_OFFSET, 0);
    UINT8 count = 0;
    for (RECOVERY_CANDIDATE* candidate = FirstRecoveryCandidate();
         candidate != nullptr && count < RECOVERY_INFO_LOG_MAX_ENTRIES; candidate = NextRecoveryCandidate(candidate)) {
      const UINTN entry = RECOVERY_INFO_LOG_ENTRY_OFFSET + RECOVERY_INFO_LOG_ENTRY_SIZE * count;
      PutField<UINT16>(log, size, entry, static_cast<UINT16>(RecoveryCandidateAgentVersion(candidate)));
      PutField<UINT32>(log, size, entry + 2, RecoveryCandidateSource(candidate));
      ++count;
    }
    PutField<UINT8>(log, size, RECOVERY_INFO_LOG_COUNT_OFFSET, count);
  });
}

VOID SetRecoveryLogRefreshed() {
  EditInfoLog([](UINT8* log, UINTN size) { PutField<UINT8>(log, size, RECOVERY_INFO_LOG_REFRESHED_OFFSET, 1); });
}

VOID SetRecoveryLogError(UINT8 Code) {
  EditInfoLog([Code](UINT8* log, UINTN size) {
    PutField<UINT32>(log, size, RECOVERY_INFO_LOG_ERROR_OFFSET, Code);
  });
}

EFI_STATUS ReportRecoveryFailure(UINT32 Source, EFI_STATUS Status) {
  if (Source >= RecoverySourceNone) return EFI_INVALID_PARAMETER;
  RECOVERY_FAILURE_REPORT report = {};
  report.Tag = RECOVERY_FAILURE_REPORT_TAG;
  report.Kind = RECOVERY_FAILURE_REPORT_KIND;
  report.Source = static_cast<UINT8>(Source);
  report.Code = IsRecoveryStatusCode(Status) ? static_cast<UINT32>(Status) : 0xFFFFFFFFu;
  if (mReportGate == nullptr || !mReportGate->MayReport(REPORT_GATE_RECOVERY_PROGRESS, 0, 0)) return EFI_UNSUPPORTED;
  return ReportStatusCodeEx(RECOVERY_REPORT_CODE_TYPE, RECOVERY_REPORT_CODE_VALUE, 0, &OS_RECOVERY_FILE_GUID,
                            &EFI_STATUS_CODE_SPECIFIC_DATA_GUID, &report, sizeof(report));
}

EFI_STATUS SetRecoveryStatus(UINT32 Status) {
  return gRT->SetVariable(u"OsRecoveryStatus", &RECOVERY_STATUS_GUID, kPersistent, sizeof(Status), &Status);
}

EFI_STATUS SetRecoveryAgentVersion(UINT16 Version) {
  return gRT->SetVariable(u"OsRecoveryAgentVer", &RECOVERY_STATUS_GUID, kPersistent, sizeof(Version), &Version);
}
