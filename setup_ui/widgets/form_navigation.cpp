/*
 * Keeps the path of open forms as pairs of form id and form set GUID instead of pointers, so
 * entries stay usable when a form set is rebuilt. UiCurrentForm looks the top pair up among the
 * loaded form sets at each call.
 */
#include "setup_ui/widgets/form_navigation.h"

#include "lib/mem.h"

UI_NAV_ENTRY mNavStack[UI_NAV_MAX_DEPTH + 1];
UINT64 mNavDepth = 0;

EFI_STATUS UiNavigateTo(UI_FORM* Form, const EFI_GUID* FormSetGuid) {
  if (Form == nullptr) return EFI_INVALID_PARAMETER;
  if (FormSetGuid == nullptr) FormSetGuid = Form->FormSet != nullptr ? &Form->FormSet->Guid : nullptr;
  if (FormSetGuid == nullptr) return EFI_INVALID_PARAMETER;
  // With A, B and C open, going to A sets the depth back to 1, and A keeps its FocusIndex.
  for (UINT64 level = 1; level <= mNavDepth; ++level) {
    if (mNavStack[level].FormId == Form->FormId && CompareGuid(&mNavStack[level].FormSetGuid, FormSetGuid)) {
      mNavDepth = level;
      return EFI_SUCCESS;
    }
  }
  if (mNavDepth >= UI_NAV_MAX_DEPTH) return EFI_OUT_OF_RESOURCES;
  UI_NAV_ENTRY* entry = &mNavStack[++mNavDepth];
  ZeroMem(entry, sizeof(*entry));
  entry->FormId = Form->FormId;
  entry->FormSetGuid = *FormSetGuid;
  entry->FocusIndex = UI_NAV_NO_FOCUS;
  return EFI_SUCCESS;
}

VOID UiNavigateBack() {
  if (mNavDepth > 1) --mNavDepth;
}

VOID UiResetNavigation() { mNavDepth = 0; }

UI_FORM* UiCurrentForm() {
  if (mNavDepth == 0 || mNavDepth > UI_NAV_MAX_DEPTH) return nullptr;
  const UI_NAV_ENTRY* entry = &mNavStack[mNavDepth];
  return UiFindForm(UiFindFormSet(&entry->FormSetGuid), entry->FormId);
}
