#include "os_recovery/run/recovery_run.h"

#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/pcd_token.h"
#include "lib/pool.h"
#include "lib/string_convert.h"
#include "os_recovery/disk/ram_disk.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/start_recovery.h"
#include "os_recovery/run/status_log.h"
#include "os_recovery/run/triggers.h"
#include "uefi/protocol/pcd.h"
#include "velk/embedded_device.h"
#include "velk/os_recovery.h"

namespace {

EMBEDDED_DEVICE_PROTOCOL* EmbeddedDevice() {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EMBEDDED_DEVICE_PROTOCOL_GUID, nullptr, &interface))) return nullptr;
  return static_cast<EMBEDDED_DEVICE_PROTOCOL*>(interface);
}

// Unreadable flags count as set only where a source is allowed; for the source order, the
// local fallback and the refresh of "RK_AED" (which empties that volume) bit 2 is taken as
// clear, so an unknown configuration never overwrites a user's volume.
BOOLEAN LocalPreferred(const RECOVERY_SOURCE_RULES& Rules) {
  return (Rules.ConfigFlags & RECOVERY_FLAG_LOCAL_PREFERRED) != 0;
}

// Flags the allowed-source rules read as set when the configuration service cannot answer.
BOOLEAN FlagOrUnknown(const RECOVERY_SOURCE_RULES& Rules, UINT32 Flag) {
  return !Rules.ConfigFlagsRead || (Rules.ConfigFlags & Flag) != 0;
}

VOID DisableResetOnMemoryTypeChange() {
  PCD_PROTOCOL* pcd = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&PCD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&pcd)))) return;
  // Another platform's default token space numbers its PCDs its own way: only a boolean of
  // that number is this flag.
  if (!PcdBooleanDefined(pcd, RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN)) return;
  pcd->SetBool(RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN, FALSE);
}

// Record 1: the network base URL (as UCS-2; unset without a usable scheme) and the signing key.
EFI_STATUS LoadAgentSource() {
  RECOVERY_SOURCE_SETTINGS settings = {};
  EFI_STATUS status = ReadRecoveryConfigRecord(1, &settings);
  if (EFI_ERROR(status)) return status;
  CHAR8* url = nullptr;
  if (!EFI_ERROR(BuildDownloadUrl(&settings, &url))) {
    mRecoveryRun.NetworkBaseUrl = AsciiStrToUnicodeStrAlloc(url);
    SecureFreePool(url, AsciiStrLen(url));  // may carry the user name and password
  }
  CopyMem(mRecoveryRun.SigningKey, settings.SigningKey, sizeof(mRecoveryRun.SigningKey));
  mRecoveryRun.SigningKeyPresent = TRUE;
  FreeRecoverySourceSettings(&settings);
  return EFI_SUCCESS;
}

struct INSTALL_RESULT {
  EFI_STATUS Status;
  UINT32 Source;        // of the last candidate tried; RecoverySourceNone when none was
  UINT16 AgentVersion;  // of the installed candidate
};

// Tries the candidates in order until one installs; a failed one is reported and the volume
// emptied for the next.
INSTALL_RESULT InstallBestCandidate(EFI_HANDLE Partition) {
  INSTALL_RESULT result = {RECOVERY_NO_VALID_MANIFEST, RecoverySourceNone, 0};
  EFI_STATUS lastFailure = EFI_SUCCESS;
  for (RECOVERY_CANDIDATE* candidate = FirstRecoveryCandidate(); candidate != nullptr;
       candidate = NextRecoveryCandidate(candidate)) {
    result.Source = RecoveryCandidateSource(candidate);
    lastFailure = InstallRecoveryCandidate(Partition, candidate, mRecoveryRun.Trigger);
    if (!EFI_ERROR(lastFailure)) {
      result.Status = EFI_SUCCESS;
      result.AgentVersion = static_cast<UINT16>(RecoveryCandidateAgentVersion(candidate));
      return result;
    }
    ReportRecoveryFailure(result.Source, lastFailure);
    if (EFI_ERROR(EmptyRecoveryVolume(Partition))) break;
  }
  if (lastFailure == RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED) result.Status = RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED;
  return result;
}

// Configuration, candidates, RAM disk, installation.
INSTALL_RESULT PrepareRamDisk(UINT32 Selector, const RECOVERY_SOURCE_RULES& Rules, EFI_HANDLE* Partition) {
  INSTALL_RESULT result = {EFI_SUCCESS, RecoverySourceNone, 0};
  result.Status = LoadAgentSource();
  if (EFI_ERROR(result.Status)) return result;

  UINT32 order[3];
  const UINTN count = RecoverySourceOrder(Selector, LocalPreferred(Rules), order);
  for (UINTN i = 0; i < count; ++i) {
    if (RecoverySourceAllowed(Rules, order[i])) FetchAndVerifySource(order[i]);
  }
  if (FirstRecoveryCandidate() == nullptr) {
    SetRecoveryLogError(1);
    result.Status = RECOVERY_NO_VALID_MANIFEST;
    return result;
  }
  WriteRecoveryInfoLog();
  result.Status = CreateRamDiskVolume(Partition);
  if (EFI_ERROR(result.Status)) return result;
  return InstallBestCandidate(*Partition);
}

VOID RefreshRecoveryCopies(const RECOVERY_SOURCE_RULES& Rules, const INSTALL_RESULT& Installed, EFI_HANDLE Partition,
                           BOOLEAN DeviceMayUpdate) {
  if (DeviceMayUpdate && Installed.Source != RecoverySourceEmbedded) RefreshEmbeddedCopy(Partition);
  if (LocalPreferred(Rules) && !Rules.DeviceFitted && Installed.Source != RecoverySourceLocalDrive)
    RefreshLocalCopy(Partition);
  if (DeviceMayUpdate) SetRecoveryAgentVersion(Installed.AgentVersion);
}

// The agent's configuration, then its boot. Returns only on failure.
EFI_STATUS BootAgent(EFI_HANDLE Partition) {
  RECOVERY_SOURCE_SETTINGS imageSource = {};
  EFI_STATUS status = ReadRecoveryConfigRecord(2, &imageSource);
  if (EFI_ERROR(status)) return status;
  status = WriteAgentVariables(mRecoveryRun.Trigger, &imageSource);
  FreeRecoverySourceSettings(&imageSource);
  if (EFI_ERROR(status)) return status;
  CloseReadyToBootEvents();
  status = LaunchRecoveryAgent(Partition);
  if (EFI_ERROR(status)) return status;
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

// The platform's own local recovery. Returns only on failure.
EFI_STATUS RunLocalFallback(UINT32 Trigger, UINT8* RequestData) {
  SetRecoveryStatus(0);
  CloseReadyToBootEvents();
  LOCAL_RECOVERY_PROTOCOL* local = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&LOCAL_RECOVERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&local))))
    return RECOVERY_NO_LOCAL_RECOVERY;
  if (EFI_ERROR(local->Start(Trigger, RequestData))) return RECOVERY_LOCAL_RECOVERY_FAILED;
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

BOOLEAN LocalFallbackApplies(UINT32 Selector, const RECOVERY_SOURCE_RULES& Rules, BOOLEAN DeviceMayUpdate) {
  if (DeviceMayUpdate || Selector == RecoverySelectNetwork) return FALSE;
  return !(LocalPreferred(Rules) && Selector == RecoverySelectLocal);
}

// The status for the next boot, the failure screen, the reset.
EFI_STATUS EndFailedRun(UINT32 Trigger, EFI_STATUS Error) {
  SetRecoveryStatus(static_cast<UINT32>(Error));
  UINT64 selection = 0;
  if (!EFI_ERROR(ShowRecoveryFailureScreen(Error, &selection)) && selection == 2 &&
      Error == RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED)
    RunRecoveryCancelPath(Trigger);
  gRT->ResetSystem(EfiResetCold, Error, 0, nullptr);
  return Error;
}

}  // namespace

UINTN RecoverySourceOrder(UINT32 Selector, BOOLEAN LocalPreferred, UINT32 Order[3]) {
  const UINT32 first = LocalPreferred ? RecoverySourceLocalDrive : RecoverySourceEmbedded;
  const UINT32 second = LocalPreferred ? RecoverySourceEmbedded : RecoverySourceLocalDrive;
  switch (Selector) {
    case RecoverySelectNetwork:
      Order[0] = RecoverySourceNetwork;
      return 1;
    case RecoverySelectLocal:
      Order[0] = first;
      Order[1] = second;
      return 2;
    case RecoverySelectAutomatic:
      Order[0] = first;
      Order[1] = second;
      Order[2] = RecoverySourceNetwork;
      return 3;
    default:
      return 0;
  }
}

RECOVERY_SOURCE_RULES ReadRecoverySourceRules() {
  RECOVERY_SOURCE_RULES rules = {};
  rules.ConfigFlagsRead = !EFI_ERROR(ReadRecoveryConfigFlags(&rules.ConfigFlags));
  if (!rules.ConfigFlagsRead) rules.ConfigFlags = 0;
  rules.DeviceFitted = EmbeddedDeviceFitted();
  rules.NetworkAllowed = NetworkRecoveryAllowed();
  return rules;
}

BOOLEAN RecoverySourceAllowed(const RECOVERY_SOURCE_RULES& Rules, UINT32 Source) {
  switch (Source) {
    case RecoverySourceNetwork:
      return Rules.NetworkAllowed;
    case RecoverySourceEmbedded:
      return Rules.DeviceFitted && FlagOrUnknown(Rules, RECOVERY_FLAG_EMBEDDED_ALLOWED);
    case RecoverySourceLocalDrive:
      return Rules.DeviceFitted || FlagOrUnknown(Rules, RECOVERY_FLAG_LOCAL_PREFERRED);
    default:
      return FALSE;
  }
}

BOOLEAN EmbeddedDeviceMayBeUpdated(const RECOVERY_SOURCE_RULES& Rules) {
  if (!Rules.DeviceFitted) return FALSE;
  EMBEDDED_DEVICE_PROTOCOL* device = EmbeddedDevice();
  return device != nullptr && device->MayUpdate();
}

EFI_STATUS RunRecovery(UINT32 Trigger, UINT32 Selector, UINT8* RequestData) {
  ResetRecoveryRunState(Trigger);
  const RECOVERY_SOURCE_RULES rules = ReadRecoverySourceRules();
  if (RecoverySourceAllowed(rules, RecoverySourceEmbedded)) {
    if (EMBEDDED_DEVICE_PROTOCOL* device = EmbeddedDevice()) device->Prepare();
  }
  DisableResetOnMemoryTypeChange();
  SendRecoveryRecord(RecoveryCommandRunStarts, mRecoveryRequestData, Trigger, RecoverySourceNone);

  EFI_HANDLE partition = nullptr;
  const INSTALL_RESULT installed = PrepareRamDisk(Selector, rules, &partition);
  SendRecoveryRecord(RecoveryCommandRunFinished, RequestData, Trigger, installed.Source);

  const BOOLEAN deviceMayUpdate = EmbeddedDeviceMayBeUpdated(rules);
  if (!EFI_ERROR(installed.Status) && installed.Source <= RecoverySourceLocalDrive)
    RefreshRecoveryCopies(rules, installed, partition, deviceMayUpdate);
  FreeRecoveryCandidates();

  EFI_STATUS status = installed.Status;
  if (!EFI_ERROR(status)) {
    status = BootAgent(partition);
  } else if (status != RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED && LocalFallbackApplies(Selector, rules, deviceMayUpdate)) {
    status = RunLocalFallback(Trigger, RequestData);
  }
  if (!EFI_ERROR(status)) return status;  // only when a reset returned
  return EndFailedRun(Trigger, status);
}
