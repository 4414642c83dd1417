// The volatile variables through which the recovery agent learns where the OS image comes
// from: the record-2 settings, the flags and the failover entries.
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "os_recovery/config/service.h"
#include "os_recovery/run/recovery_steps.h"

namespace {

constexpr UINT32 kAgentVariableAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT8 kAgentVariableLogError = 4;

EFI_STATUS SetAgentVariable(const CHAR16* Name, UINTN Size, const VOID* Data) {
  return gRT->SetVariable(const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(&RECOVERY_AGENT_CONFIG_GUID),
                          kAgentVariableAttributes, Size, const_cast<VOID*>(Data));
}

// An ASCII string with its NUL; NULL gives EFI_INVALID_PARAMETER.
EFI_STATUS SetAgentString(const CHAR16* Name, const CHAR8* Value) {
  if (Value == nullptr) return EFI_INVALID_PARAMETER;
  return SetAgentVariable(Name, AsciiStrSize(Value), Value);
}

// Written only when the string is non-empty.
EFI_STATUS SetAgentStringIfAny(const CHAR16* Name, const CHAR8* Value) {
  if (Value == nullptr || Value[0] == '\0') return EFI_SUCCESS;
  return SetAgentString(Name, Value);
}

EFI_STATUS WriteRecordVariables(const RECOVERY_SOURCE_SETTINGS* Record2, UINT8 Managed) {
  EFI_STATUS status = SetAgentStringIfAny(u"OsRecoveryOSImageSrc", Record2->ImageSourceUrl);
  if (!EFI_ERROR(status)) status = SetAgentStringIfAny(u"OsRecoveryUsername", Record2->UserName);
  if (!EFI_ERROR(status)) status = SetAgentStringIfAny(u"OsRecoveryPassword", Record2->Password);
  if (!EFI_ERROR(status))
    status = SetAgentVariable(u"OsRecoveryImageSign", sizeof(Record2->SigningKey), Record2->SigningKey);
  if (!EFI_ERROR(status)) status = SetAgentVariable(u"OsRecoveryManaged", sizeof(Managed), &Managed);
  return status;
}

// Bytes 4..7 of a flag block; 0 when it could not be read.
EFI_STATUS WriteFlagVariable(const CHAR16* Name, EFI_STATUS (*Read)(UINT8 (&)[RECOVERY_CONFIG_FLAGS_SIZE])) {
  UINT8 flags[RECOVERY_CONFIG_FLAGS_SIZE];
  const UINT32 value = EFI_ERROR(Read(flags)) ? 0 : ReadUint32Le(flags + 4);
  return SetAgentVariable(Name, sizeof(value), &value);
}

CHAR8*& EntryString(UINT8* Entry, UINTN Offset) { return *reinterpret_cast<CHAR8**>(Entry + Offset); }

VOID WriteFailoverEntry(RECOVERY_CONFIG_PROTOCOL* Config, UINTN Index) {
  auto* entry = static_cast<UINT8*>(AllocateZeroPool(RECOVERY_CONFIG_FAILOVER_ENTRY_SIZE));
  if (entry == nullptr) return;
  if (!EFI_ERROR(Config->ReadFailoverEntry(RECOVERY_FAILOVER_KIND, Index, entry))) {
    struct {
      const CHAR16* base;
      UINTN offset;
    } const kVariables[] = {{u"OsRecoveryOSImageSrcFailover", RECOVERY_FAILOVER_IMAGE_URL_OFFSET},
                            {u"OsRecoveryUsernameFailover", RECOVERY_FAILOVER_USER_NAME_OFFSET},
                            {u"OsRecoveryPasswordFailover", RECOVERY_FAILOVER_PASSWORD_OFFSET}};
    for (const auto& variable : kVariables) {
      CHAR16 name[48];
      UnicodeSPrint(name, sizeof(name), u"%s%d", variable.base, static_cast<int>(Index));
      SetAgentString(name, EntryString(entry, variable.offset));  // a failed entry does not stop the others
    }
    FreePool(EntryString(entry, RECOVERY_FAILOVER_IMAGE_URL_OFFSET));
    FreePool(EntryString(entry, RECOVERY_FAILOVER_USER_NAME_OFFSET));
    CHAR8*& password = EntryString(entry, RECOVERY_FAILOVER_PASSWORD_OFFSET);
    if (password != nullptr) SecureFreePool(password, AsciiStrSize(password));
    password = nullptr;
  }
  FreePool(entry);
}

VOID WriteFailoverVariables(RECOVERY_CONFIG_PROTOCOL* Config) {
  UINT8 mask[RECOVERY_CONFIG_FAILOVER_MASK_SIZE] = {};
  if (EFI_ERROR(Config->ReadFailoverMask(mask))) return;
  const UINT16 present =
      static_cast<UINT16>(mask[RECOVERY_FAILOVER_MASK_OFFSET] | mask[RECOVERY_FAILOVER_MASK_OFFSET + 1] << 8);
  for (UINTN index = 1; index <= RECOVERY_FAILOVER_MAX_ENTRY; ++index)
    if ((present & (1u << index)) != 0) WriteFailoverEntry(Config, index);
}

}  // namespace

EFI_STATUS WriteAgentVariables(UINT32 Trigger, const RECOVERY_SOURCE_SETTINGS* Record2) {
  if (Record2 == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 managed = ReadRecoveryNeededByte();
  EFI_STATUS status = WriteRecordVariables(Record2, managed);
  if (EFI_ERROR(status)) {
    SetRecoveryLogError(kAgentVariableLogError);
    return status;
  }
  RECOVERY_CONFIG_PROTOCOL* config = LocateRecoveryConfig(nullptr);
  if (managed != 0 || Trigger == RecoveryTriggerApplication) {
    status = WriteFlagVariable(u"OsRecoveryTriggerFlags", ReadTriggerFlagBytes);
    if (EFI_ERROR(status)) {
      SetRecoveryLogError(kAgentVariableLogError);
      return status;
    }
  }
  status = WriteFlagVariable(u"OsRecoveryConfigFlags", ReadConfigFlagBytes);
  if (EFI_ERROR(status)) {
    SetRecoveryLogError(kAgentVariableLogError);
    return status;
  }
  if (config != nullptr) WriteFailoverVariables(config);
  return EFI_SUCCESS;
}
