// The platform components the setup UI leans on, installed together from the platform
// description: the string provider, the PCD service, the audio alert, the fast-boot query
// and the extended CMOS bank.
#pragma once
#include <map>
#include <optional>
#include <vector>

#include "platform/host/platform.h"

namespace host {

struct PcdBooleanSetting {
  std::optional<EFI_GUID> tokenSpace;  // nullopt: the default token space
  UINTN token;
  bool value;
};

struct ComponentOptions {
  bool stringProvider = true;
  std::vector<PcdBooleanSetting> pcdBooleans;  // the UI-active token is declared FALSE unless given here
  bool audioAlert = true;
  bool ringBell = false;                // sound the alerts as the terminal bell (interactive runs)
  std::optional<bool> fastBootPath = true;  // FAST_BOOT_QUERY_PROTOCOL's answer; nullopt: no such protocol
  bool fastBootCmos = false;            // bit 0 of extended CMOS byte 0x6B at power-on
  std::map<UINT8, UINT8> cmosBytes;     // further power-on contents of the extended CMOS bank
};

void InstallSetupUiComponents(Platform& platform, const ComponentOptions& options = {});

}  // namespace host
