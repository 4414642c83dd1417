// The configuration and trigger flags of RECOVERY_CONFIG_PROTOCOL, and the managed state.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "os_recovery/config/service.h"
#include "os_recovery/run/recovery_steps.h"

RECOVERY_CONFIG_PROTOCOL* LocateRecoveryConfig(EFI_STATUS* Status) {
  VOID* interface = nullptr;
  const EFI_STATUS status = gBS->LocateProtocol(&RECOVERY_CONFIG_PROTOCOL_GUID, nullptr, &interface);
  if (Status != nullptr) *Status = status;
  return EFI_ERROR(status) ? nullptr : static_cast<RECOVERY_CONFIG_PROTOCOL*>(interface);
}

namespace {

enum class FlagBlock { Trigger, Config };

EFI_STATUS ReadFlagBlock(FlagBlock Block, UINT8 (&Flags)[RECOVERY_CONFIG_FLAGS_SIZE]) {
  ZeroMem(Flags, sizeof(Flags));
  EFI_STATUS status;
  RECOVERY_CONFIG_PROTOCOL* config = LocateRecoveryConfig(&status);
  if (config == nullptr) return status;
  status = Block == FlagBlock::Config ? config->ReadConfigFlags(Flags, sizeof(Flags))
                                      : config->ReadTriggerFlags(Flags, sizeof(Flags));
  if (EFI_ERROR(status)) ZeroMem(Flags, sizeof(Flags));
  return status;
}

}  // namespace

EFI_STATUS ReadConfigFlagBytes(UINT8 (&Flags)[RECOVERY_CONFIG_FLAGS_SIZE]) {
  return ReadFlagBlock(FlagBlock::Config, Flags);
}

EFI_STATUS ReadTriggerFlagBytes(UINT8 (&Flags)[RECOVERY_CONFIG_FLAGS_SIZE]) {
  return ReadFlagBlock(FlagBlock::Trigger, Flags);
}

EFI_STATUS ReadRecoveryConfigFlags(UINT32* Flags) {
  if (Flags == nullptr) return EFI_INVALID_PARAMETER;
  UINT8 bytes[RECOVERY_CONFIG_FLAGS_SIZE];
  const EFI_STATUS status = ReadConfigFlagBytes(bytes);
  *Flags = EFI_ERROR(status) ? 0 : ReadUint32Le(bytes);
  return status;
}

UINT8 ReadRecoveryNeededByte() {
  VOID* value = nullptr;
  UINTN size = 0;
  UINT8 needed = 0;
  if (!EFI_ERROR(GetVariable2(u"OsRecoveryNeeded", &RECOVERY_STATUS_GUID, &value, &size)) && size >= 1)
    needed = *static_cast<UINT8*>(value);
  FreePool(value);
  return needed;
}
