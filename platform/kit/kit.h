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
// PLATFORM_MODE_QUERY_PROTOCOL (never the special mode), REPORT_GATE_PROTOCOL (recovery
// progress may be reported) and PLATFORM_INFO_PROTOCOL (a record made from SMBIOS).
EFI_STATUS InstallKitSmallComponents();
