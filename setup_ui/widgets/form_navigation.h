// The navigation stack of open forms: entry 1 is a form set's first form, the top entry the
// form on screen.
#pragma once
#include "setup_ui/widgets/form_set.h"

struct UI_NAV_ENTRY {
  UINT16 FormId;
  UINT16 Reserved;
  EFI_GUID FormSetGuid;
  UINT32 FocusIndex;  // index of the focused statement, UI_NAV_NO_FOCUS for none
  UINT8 Flag;
  UINT8 Reserved2[3];
};
static_assert(sizeof(UI_NAV_ENTRY) == 28);

constexpr UINT32 UI_NAV_NO_FOCUS = 0xFFFF;
constexpr UINT64 UI_NAV_MAX_DEPTH = 19;  // entries 1 to 19; entry 0 is not used

extern UI_NAV_ENTRY mNavStack[UI_NAV_MAX_DEPTH + 1];
extern UINT64 mNavDepth;

// Makes Form of the form set FormSetGuid (NULL: the form's own) the top entry: an entry of
// the same form already on the stack becomes the top, dropping those above it; otherwise a
// new entry is pushed. EFI_INVALID_PARAMETER without a form or GUID; EFI_OUT_OF_RESOURCES,
// with the stack as it was, when a push would go beyond UI_NAV_MAX_DEPTH.
EFI_STATUS UiNavigateTo(UI_FORM* Form, const EFI_GUID* FormSetGuid);
// One level back, never below depth 1.
VOID UiNavigateBack();
// Empties the stack (the session then navigates to its first form).
VOID UiResetNavigation();
// The form of the top entry, or NULL when the stack is empty or its form is not loaded.
UI_FORM* UiCurrentForm();
