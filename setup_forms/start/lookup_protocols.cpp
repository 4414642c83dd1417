#include "setup_forms/start/lookup_protocols.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "setup_forms/actions/config_access.h"
#include "setup_forms/start/string_key_lookup.h"

namespace {

constinit SETUP_FORMSET_HANDLE_PROTOCOL mFormSetHandleProtocol = {SetupGetFormSetHiiHandle};
constinit SETUP_STRING_KEY_PROTOCOL mStringKeyProtocol = {SetupLookupStringKey};

}  // namespace

EFI_HII_HANDLE EFIAPI SetupGetFormSetHiiHandle(const EFI_GUID* FormSetGuid) {
  if (FormSetGuid == nullptr || mFormSetContexts == nullptr) return nullptr;
  EFI_HII_HANDLE match = nullptr;
  for (UINTN i = 0; i < SetupFormSetCount; ++i) {
    if (CompareMem(&mFormSetContexts[i].FormSetGuid, FormSetGuid, sizeof(EFI_GUID)) == 0)
      match = mFormSetContexts[i].HiiHandle;
  }
  return match;
}

EFI_STATUS InstallLookupProtocols(EFI_HANDLE* Handle) {
  return gBS->InstallMultipleProtocolInterfaces(Handle, &SETUP_FORMSET_HANDLE_PROTOCOL_GUID, &mFormSetHandleProtocol,
                                                &SETUP_STRING_KEY_PROTOCOL_GUID, &mStringKeyProtocol, nullptr);
}
