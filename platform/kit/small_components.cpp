// The platform's answers to the small questions the drivers ask: special mode and report gate.
#include "lib/globals.h"
#include "platform/kit/kit.h"
#include "velk/platform_mode.h"

namespace {

// A virtual machine never runs in the platform's special (service) mode.
BOOLEAN EFIAPI IsSpecialMode() { return FALSE; }

// Recovery progress is always reported; other kinds of report are not the kit's to allow.
BOOLEAN EFIAPI MayReport(UINT8 Kind, UINT8, UINT8) { return Kind == REPORT_GATE_RECOVERY_PROGRESS; }

constinit PLATFORM_MODE_QUERY_PROTOCOL mModeQuery = {IsSpecialMode};
constinit REPORT_GATE_PROTOCOL mReportGate = {MayReport};

}  // namespace

EFI_STATUS InstallKitSmallComponents() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &PLATFORM_MODE_QUERY_PROTOCOL_GUID, &mModeQuery,
                                                &REPORT_GATE_PROTOCOL_GUID, &mReportGate, nullptr);
}
