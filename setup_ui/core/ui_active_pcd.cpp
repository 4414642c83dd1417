#include "setup_ui/core/ui_active_pcd.h"

#include "lib/pcd_token.h"
#include "lib/protocol_cache.h"
#include "setup_ui/core/ui_state.h"
#include "uefi/protocol/pcd.h"
#include "velk/platform_pcd.h"

namespace {

constinit ProtocolCache mPcdProtocol = {&EFI_PCD_PROTOCOL_GUID};

// The PCD service, when it defines the flag; a platform whose database lacks it has no
// UI-active flag, as one without a PCD service.
EFI_PCD_PROTOCOL* ActivePcdService() {
  auto* pcd = LocateCached<EFI_PCD_PROTOCOL>(mPcdProtocol);
  if (pcd == nullptr || !PcdBooleanDefined(pcd, &PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN)) return nullptr;
  return pcd;
}

}  // namespace

VOID UiRaiseActivePcd() {
  auto* pcd = ActivePcdService();
  if (pcd == nullptr) return;
  mUiActivePcdSave.Value = pcd->GetBool(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN);
  pcd->SetBool(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, TRUE);
  mUiActivePcdSave.Saved = TRUE;
}

VOID UiRestoreActivePcd() {
  auto* pcd = ActivePcdService();
  if (pcd == nullptr) return;
  if (mUiActivePcdSave.Saved) {
    pcd->SetBool(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, mUiActivePcdSave.Value);
    return;
  }
  mUiActivePcdSave.Value = pcd->GetBool(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN);
  mUiActivePcdSave.Saved = TRUE;
}
