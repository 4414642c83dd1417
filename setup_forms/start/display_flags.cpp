#include "setup_forms/start/display_flags.h"

#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "setup_forms/services/platform_queries.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT8 kHddOptionsShowsFlag = 2;  // "HddOptions" byte 0 that sets SetupMemFlags byte 3
constexpr UINTN kSetupMemHddByte = 3;
constexpr UINTN kSecuritySpecialModeByte = 7;
constexpr UINTN kSecurityAlwaysSetByte = 9;

struct KeptDisplayVariable {
  const CHAR16* name;
  UINTN size;
};

// Set by other components; written here only when missing or of the wrong size.
constexpr KeptDisplayVariable kKeptDisplayVariables[] = {
    {u"MudAndSysIdsDisplay", 2},
    {u"RestoreApplyDisplay", 4},
    {u"PwDisplay", 2},
    {u"SecurePlatformManagementDisplay", 3},
};
constexpr UINTN kLargestKeptDisplayVariable = 4;

BOOLEAN HddOptionsAskForFlag() {
  UINT8* hddOptions = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"HddOptions", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&hddOptions), &size)))
    return FALSE;
  const BOOLEAN set = size >= 1 && hddOptions[0] == kHddOptionsShowsFlag;
  FreePool(hddOptions);
  return set;
}

}  // namespace

VOID SetSetupVolatileVariable(const CHAR16* Name, UINTN Size, VOID* Data) {
  CHAR16* name = const_cast<CHAR16*>(Name);
  if (!EFI_ERROR(gRT->SetVariable(name, &PLATFORM_VARIABLE_GUID, SETUP_VOLATILE_ATTRIBUTES, Size, Data))) return;
  if (EFI_ERROR(gRT->SetVariable(name, &PLATFORM_VARIABLE_GUID, 0, 0, nullptr))) return;
  gRT->SetVariable(name, &PLATFORM_VARIABLE_GUID, SETUP_VOLATILE_ATTRIBUTES, Size, Data);
}

VOID SeedDisplayFlags() {
  UINT8 miscMemFlags[SETUP_MISC_MEM_FLAGS_SIZE] = {};
  SetSetupVolatileVariable(u"SetupMiscMemFlags", sizeof(miscMemFlags), miscMemFlags);

  UINT8 memFlags[SETUP_MEM_FLAGS_SIZE] = {};
  if (HddOptionsAskForFlag()) memFlags[kSetupMemHddByte] = 1;
  SetSetupVolatileVariable(u"SetupMemFlags", sizeof(memFlags), memFlags);

  UINT8 securityFlags[SECURITY_MEM_FLAGS_SIZE] = {};
  securityFlags[kSecuritySpecialModeByte] = PlatformInSpecialMode() ? 1 : 0;
  securityFlags[kSecurityAlwaysSetByte] = 1;
  SetSetupVolatileVariable(u"SecurityMemFlags", sizeof(securityFlags), securityFlags);

  for (const KeptDisplayVariable& variable : kKeptDisplayVariables) {
    UINT8 buffer[kLargestKeptDisplayVariable] = {};
    UINTN size = variable.size;
    // A larger variable fails with EFI_BUFFER_TOO_SMALL; a smaller one reads short.
    EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(variable.name), &PLATFORM_VARIABLE_GUID, nullptr,
                                         &size, buffer);
    if (!EFI_ERROR(status) && size == variable.size) continue;
    ZeroMem(buffer, sizeof(buffer));
    SetSetupVolatileVariable(variable.name, variable.size, buffer);
  }
}
