/*
 * Serves the platform information record, the special-mode query and the report gate from
 * file-level state that the install functions set before publishing each protocol table. The entry
 * points read that state on each call, so a later change to it shows up without reinstalling.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/core/install_component.h"
#include "platform/host/platform_services/platform_services.h"
#include "velk/platform_mode.h"
#include "velk/setup_forms_platform.h"

namespace host {
namespace {

std::unique_ptr<PlatformInfoOptions> gInfo;
bool gSpecialMode = false;
bool gMayReport = false;

EFI_STATUS EFIAPI GetRecord(PLATFORM_INFO_RECORD* record) {
  if (!gInfo) return EFI_NOT_READY;
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  // A configured error is returned before the copy, so the caller's record stays untouched.
  if (EFI_ERROR(gInfo->status)) return gInfo->status;
  std::copy(gInfo->record.begin(), gInfo->record.end(), record->Bytes);
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsSpecialMode() { return gSpecialMode ? TRUE : FALSE; }

// The last two arguments play no part; a kind other than recovery progress gets FALSE whatever
// gMayReport holds.
BOOLEAN EFIAPI MayReport(UINT8 kind, UINT8, UINT8) {
  return kind == REPORT_GATE_RECOVERY_PROGRESS && gMayReport ? TRUE : FALSE;
}

PLATFORM_INFO_PROTOCOL gInfoProtocol = {GetRecord};
PLATFORM_MODE_QUERY_PROTOCOL gModeProtocol = {IsSpecialMode};
REPORT_GATE_PROTOCOL gGateProtocol = {MayReport};

}  // namespace

PlatformInfoOptions& InstallPlatformInfo(Platform& platform, const PlatformInfoOptions& options) {
  // Installing again frees the previous options, so a reference returned earlier must no longer be
  // used.
  gInfo = std::make_unique<PlatformInfoOptions>(options);
  InstallComponentOrAbort(platform, PLATFORM_INFO_PROTOCOL_GUID, &gInfoProtocol, "platform information protocol");
  return *gInfo;
}

void InstallPlatformModeQuery(Platform& platform, bool specialMode) {
  gSpecialMode = specialMode;
  InstallComponentOrAbort(platform, PLATFORM_MODE_QUERY_PROTOCOL_GUID, &gModeProtocol, "platform mode query");
}

void InstallReportGate(Platform& platform, bool mayReport) {
  gMayReport = mayReport;
  InstallComponentOrAbort(platform, REPORT_GATE_PROTOCOL_GUID, &gGateProtocol, "report gate");
}

void InstallSysInfoTrigger(Platform& platform) {
  // There is no interface to call; the presence of the GUID is itself the signal.
  InstallComponentOrAbort(platform, SYSINFO_TRIGGER_PROTOCOL_GUID, nullptr, "system-information trigger");
}

}  // namespace host
