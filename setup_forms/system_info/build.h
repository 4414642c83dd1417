// The system-information build: fills the run-time placeholder strings of the form sets
// from SMBIOS, variables and the processor, once per boot.
#pragma once
#include "uefi/base.h"

// Notify of the SYSINFO_TRIGGER_PROTOCOL installation (Context: the form-set contexts).
// Runs once and closes Event.
VOID EFIAPI BuildSystemInformation(EFI_EVENT Event, VOID* Context);
