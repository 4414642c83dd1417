// The components VelkPlatformKitDxe installs, one entry per component family. Each returns
// the status of its installation; the driver's entry stops at the first failure.
#pragma once
#include "uefi/base.h"
#include "velk/setup_forms_platform.h"

// SETUP_STRING_PROVIDER_PROTOCOL over the kit's own 15-language setup texts.
EFI_STATUS InstallKitStringProvider();
// The setup variables a machine leaves the factory with (created when missing) and
// SETTINGS_SERVICE_PROTOCOL (factory defaults over them, custom-defaults bookkeeping,
// security defaults).
EFI_STATUS InstallKitSettings();
// PASSWORD_SERVICES_PROTOCOL over the passwords stored in PASSWORD_STORE_VARIABLE.
EFI_STATUS InstallKitPasswordServices();
// Whether Typed (LengthInBytes, no terminator) is the administrator password in effect;
// true when none is set.
bool KitAdminPasswordAccepts(const CHAR16* Typed, UINTN LengthInBytes);
// Every password gone at once, pending changes with them (the security defaults).
EFI_STATUS KitClearAllPasswords();
// PLATFORM_MODE_QUERY_PROTOCOL (never the special mode) and REPORT_GATE_PROTOCOL (recovery
// progress may be reported).
EFI_STATUS InstallKitSmallComponents();
// PLATFORM_INFO_PROTOCOL: the record summarised from the firmware's SMBIOS table.
EFI_STATUS InstallKitPlatformInfo();
// The record of the SMBIOS structure table Table (Size bytes). Its bytes: 0, 1 system
// firmware release major, minor; 2, 3 embedded-controller release; 4 chassis type; 5 board
// type; 6 populated processor sockets; 7 cores of the first processor; 8 1 when its maker
// reads the microcode revision through CPUID; 9 installed memory devices; 11 to 14 their
// total size in MiB (little endian); 15 system wake-up type; 20 on-board video devices;
// 22 1 with two or more of them (switchable graphics); the rest 0.
EFI_STATUS KitPlatformRecordFromSmbios(const UINT8* Table, UINTN Size, PLATFORM_INFO_RECORD* Record);
// RECOVERY_CONFIG_PROTOCOL (from the host's "opt/velk/recovery" firmware-configuration file),
// CRYPTO_SERVICES_PROTOCOL, LOCAL_RECOVERY_PROTOCOL, RECOVERY_CANCEL_PROTOCOL,
// DIALOG_BRACKET_PROTOCOL and LABEL_FILTER_PROTOCOL.
EFI_STATUS InstallKitRecoveryServices();
// The management-mode communication protocol and region table, delivering the recovery
// handler's messages to the kit's own stand-in for it.
EFI_STATUS InstallKitMmStandIn();
// EFI_REGULAR_EXPRESSION_PROTOCOL when the firmware has none (a small backtracking matcher).
EFI_STATUS InstallKitRegularExpressions();
