// The components VelkPlatformKitDxe installs, one entry per component family. Each returns
// the status of its installation; the driver's entry stops at the first failure.
#pragma once
#include "uefi/base.h"

// SETUP_STRING_PROVIDER_PROTOCOL over the kit's own 15-language setup texts.
EFI_STATUS InstallKitStringProvider();
// The setup variables a machine leaves the factory with (created when missing) and
// SETTINGS_SERVICE_PROTOCOL (factory defaults over them, custom-defaults bookkeeping,
// security defaults).
EFI_STATUS InstallKitSettings();
// PASSWORD_SERVICES_PROTOCOL over the passwords stored in PASSWORD_STORE_VARIABLE.
EFI_STATUS InstallKitPasswordServices();
// PLATFORM_MODE_QUERY_PROTOCOL (never the special mode), REPORT_GATE_PROTOCOL (recovery
// progress may be reported) and PLATFORM_INFO_PROTOCOL (a record made from SMBIOS).
EFI_STATUS InstallKitSmallComponents();
// RECOVERY_CONFIG_PROTOCOL (from the host's "opt/velk/recovery" firmware-configuration file),
// CRYPTO_SERVICES_PROTOCOL, LOCAL_RECOVERY_PROTOCOL, RECOVERY_CANCEL_PROTOCOL,
// DIALOG_BRACKET_PROTOCOL and LABEL_FILTER_PROTOCOL.
EFI_STATUS InstallKitRecoveryServices();
// The management-mode communication protocol and region table, delivering the recovery
// handler's messages to the kit's own stand-in for it.
EFI_STATUS InstallKitMmStandIn();
// EFI_REGULAR_EXPRESSION_PROTOCOL when the firmware has none (a small backtracking matcher).
EFI_STATUS InstallKitRegularExpressions();
