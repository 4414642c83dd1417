#include "sim/boot_failure_recovery.h"

#include <cstring>

#include "sim/status_text.h"
#include "uefi/protocol/device_path.h"
#include "velk/os_recovery.h"
#include "velk/platform_variables.h"

namespace sim {
namespace {

constexpr UINT32 kTriggerBootFailure = 2;
constexpr UINT32 kNoticeRestart = 0;
constexpr UINT32 kNoticeLegacy = 1;

// "VelkCpr" byte 0 (recovery on) and byte 2 (recover after a failed start).
bool RecoveryAfterBootFailureOn(EFI_RUNTIME_SERVICES* rt) {
  UINT8 policy[16] = {};
  UINTN size = sizeof(policy);
  if (EFI_ERROR(rt->GetVariable(u"VelkCpr", &PLATFORM_VARIABLE_GUID, nullptr, &size, policy)) || size < 4) return false;
  return policy[0] != 0 && policy[2] != 0;
}

}  // namespace

void NoteBootOption(const std::vector<UINT8>& filePath, BootOrderFindings& findings) {
  for (size_t at = 0; at + 4 <= filePath.size();) {
    const UINT8 type = filePath[at];
    const UINT8 subType = filePath[at + 1];
    UINT16 length = 0;
    std::memcpy(&length, &filePath[at + 2], 2);
    if (type == END_DEVICE_PATH_TYPE || length < 4) return;
    if (type == MEDIA_DEVICE_PATH && subType == MEDIA_HARDDRIVE_DP) findings.hardDriveOption = true;
    if (type == BBS_DEVICE_PATH && subType == BBS_BBS_DP) findings.legacyOption = true;
    at += length;
  }
}

void RecoverAfterBootFailure(host::Platform& platform, const BootOrderFindings& findings, std::ostream& log) {
  VOID* found = nullptr;
  if (EFI_ERROR(platform.BootServices()->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, &found))) return;
  if (!RecoveryAfterBootFailureOn(platform.RuntimeServices())) return;
  auto* recovery = static_cast<OS_RECOVERY_PROTOCOL*>(found);
  if (findings.hardDriveOption) {
    log << "boot: no operating system started; recovery after boot failure\n";
    UINT8 requestData[RECOVERY_REQUEST_DATA_SIZE] = {};
    const EFI_STATUS status = recovery->StartRecovery(kTriggerBootFailure, requestData);
    log << "boot: recovery after boot failure: " << StatusName(status) << "\n";
    return;
  }
  const UINT32 kind = findings.legacyOption ? kNoticeLegacy : kNoticeRestart;
  log << "boot: recovery after boot failure is on but no hard-drive option is enabled: notice kind " << kind << "\n";
  const EFI_STATUS status = recovery->ShowBootFailureNotice(kind);
  log << "boot: boot-failure notice: " << StatusName(status) << "\n";
}

}  // namespace sim
