// A stand-in for the recovery agent: records the load options it was started with in the
// volatile variable "ProbeLoadOptions", keeps the configuration variables it found as
// non-volatile copies under its own GUID (so a later look at the machine shows them), and returns.
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "uefi/protocol/loaded_image.h"
#include "velk/recovery_config.h"

namespace {
constexpr EFI_GUID kProbeGuid = {0x5f0e47a1, 0x2b1c, 0x4d3e, {0x9a, 0x61, 0x0c, 0x7b, 0x3e, 0x52, 0x81, 0x44}};

VOID KeepAgentVariables() {
  static const CHAR16* const kNames[] = {u"OsRecoveryOSImageSrc", u"OsRecoveryUsername",     u"OsRecoveryPassword",
                                         u"OsRecoveryManaged",    u"OsRecoveryConfigFlags", u"OsRecoveryTriggerFlags"};
  for (const CHAR16* name : kNames) {
    UINT8 value[512];
    UINTN size = sizeof(value);
    if (EFI_ERROR(gRT->GetVariable(name, &RECOVERY_AGENT_CONFIG_GUID, nullptr, &size, value)) || size == 0) continue;
    gRT->SetVariable(name, &kProbeGuid,
                     EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, size,
                     value);
  }
}
}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  (void)SystemTable;
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  EFI_STATUS status =
      gBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&loaded));
  if (EFI_ERROR(status)) return status;
  KeepAgentVariables();
  static const UINT8 kNone = 0;
  const VOID* data = loaded->LoadOptionsSize != 0 ? loaded->LoadOptions : &kNone;
  // A leading marker byte keeps the variable non-empty when there are no load options.
  UINT8 record[1 + 256] = {0xA5};
  UINTN size = loaded->LoadOptionsSize > 256 ? 256 : loaded->LoadOptionsSize;
  for (UINTN i = 0; i < size; ++i) record[1 + i] = static_cast<const UINT8*>(data)[i];
  return gRT->SetVariable(u"ProbeLoadOptions", &kProbeGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                          1 + size, record);
}
