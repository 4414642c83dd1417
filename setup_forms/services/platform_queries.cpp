#include "setup_forms/services/platform_queries.h"

#include "lib/globals.h"
#include "lib/protocol_cache.h"

REPORT_GATE_PROTOCOL* mReportGate = nullptr;

namespace {

constinit ProtocolCache mPlatformInfo = {&PLATFORM_INFO_PROTOCOL_GUID};

// Names the notification's context, as the platform's own notifications do.
constexpr CHAR8 kReportGateNotifyContext[] = "VelkSetup";

VOID* mReportGateRegistration = nullptr;

VOID EFIAPI OnReportGateInstalled(EFI_EVENT Event, VOID* /*Context*/) {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&REPORT_GATE_PROTOCOL_GUID, nullptr, &interface))) return;  // still absent
  mReportGate = static_cast<REPORT_GATE_PROTOCOL*>(interface);
  gBS->CloseEvent(Event);
}

}  // namespace

EFI_STATUS GetPlatformInfoRecord(PLATFORM_INFO_RECORD* Record) {
  auto* info = LocateCached<PLATFORM_INFO_PROTOCOL>(mPlatformInfo);
  if (info == nullptr) return EFI_NOT_FOUND;
  return info->GetRecord(Record);
}

BOOLEAN PlatformInSpecialMode() {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&PLATFORM_MODE_QUERY_PROTOCOL_GUID, nullptr, &interface))) return FALSE;
  return static_cast<PLATFORM_MODE_QUERY_PROTOCOL*>(interface)->IsSpecialMode() ? TRUE : FALSE;
}

VOID WatchForReportGate() {
  mReportGate = nullptr;
  VOID* interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&REPORT_GATE_PROTOCOL_GUID, nullptr, &interface))) {
    mReportGate = static_cast<REPORT_GATE_PROTOCOL*>(interface);
    return;
  }
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReportGateInstalled,
                                 const_cast<CHAR8*>(kReportGateNotifyContext), &event)))
    return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(&REPORT_GATE_PROTOCOL_GUID, event, &mReportGateRegistration)))
    gBS->CloseEvent(event);
}
