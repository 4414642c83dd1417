// The platform's answers to the small questions the drivers ask: special mode, report gate
// and the platform information record.
#include "lib/globals.h"
#include "lib/mem.h"
#include "platform/kit/kit.h"
#include "velk/platform_mode.h"
#include "velk/setup_forms_platform.h"

namespace {

// A virtual machine never runs in the platform's special (service) mode.
BOOLEAN EFIAPI IsSpecialMode() { return FALSE; }

// Recovery progress is always reported; other kinds of report are not the kit's to allow.
BOOLEAN EFIAPI MayReport(UINT8 Kind, UINT8, UINT8) { return Kind == REPORT_GATE_RECOVERY_PROGRESS; }

// The record's bytes name optional hardware features (the setup forms show their questions
// only when set); a virtual machine has none of them, so every byte is 0.
EFI_STATUS EFIAPI GetPlatformRecord(PLATFORM_INFO_RECORD* Record) {
  if (Record == nullptr) return EFI_INVALID_PARAMETER;
  ZeroMem(Record, sizeof *Record);
  return EFI_SUCCESS;
}

constinit PLATFORM_MODE_QUERY_PROTOCOL mModeQuery = {IsSpecialMode};
constinit REPORT_GATE_PROTOCOL mReportGate = {MayReport};
constinit PLATFORM_INFO_PROTOCOL mPlatformInfo = {GetPlatformRecord};

}  // namespace

EFI_STATUS InstallKitSmallComponents() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &PLATFORM_MODE_QUERY_PROTOCOL_GUID, &mModeQuery,
                                                &REPORT_GATE_PROTOCOL_GUID, &mReportGate,
                                                &PLATFORM_INFO_PROTOCOL_GUID, &mPlatformInfo, nullptr);
}
