/*
 * Runs a driver's configuration-access callback between opening and applying form updates, then
 * brings the setup screens in line with what the callback changed. "PlatformLang" is read before
 * and after the call, and a difference leads to fresh titles, a new layout in graphics mode and
 * the session's hook. A submit request moves navigation back one level after that, and the
 * completion event is signalled last.
 */
#include "setup_ui/widgets/form_driver_call.h"

#include "lib/events.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/form_updates.h"
#include "velk/setup_ui_events.h"

BOOLEAN mDriverCallbackHappened = FALSE;
UI_LANGUAGE_CHANGED mLanguageChanged = nullptr;

namespace {

struct Language {
  VOID* Value;
  UINTN Size;
};

Language ReadPlatformLanguage() {
  Language language = {nullptr, 0};
  // Resets both fields after a failed read, so that an unreadable variable is recognised by its
  // null Value.
  if (EFI_ERROR(GetEfiGlobalVariable2(u"PlatformLang", &language.Value, &language.Size))) language = {nullptr, 0};
  return language;
}

bool SameLanguage(const Language& A, const Language& B) {
  // Two failed reads count as the same language; a variable that appears or vanishes during the
  // callback counts as a change.
  if (A.Value == nullptr || B.Value == nullptr) return A.Value == B.Value;
  return A.Size == B.Size && CompareMem(A.Value, B.Value, A.Size) == 0;
}

}  // namespace

EFI_STATUS UiCallDriver(UI_FORM_SET* FormSet, UINT16 QuestionId, EFI_IFR_TYPE_VALUE* Value, EFI_BROWSER_ACTION Action,
                        UINT8 Type) {
  if (FormSet == nullptr) return EFI_INVALID_PARAMETER;
  if (FormSet->ConfigAccess == nullptr || FormSet->ConfigAccess->Callback == nullptr) return EFI_UNSUPPORTED;
  Language before = ReadPlatformLanguage();
  mDriverCallbackHappened = TRUE;
  EFI_IFR_TYPE_VALUE zero = {};
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  // The form set may be rebuilt below; keep what is needed of it afterwards.
  EFI_HII_CONFIG_ACCESS_PROTOCOL* access = FormSet->ConfigAccess;
  UiBeginFormUpdates();
  const EFI_STATUS status = access->Callback(access, Action, QuestionId, Type, Value != nullptr ? Value : &zero, &request);
  UiApplyFormUpdates();

  Language after = ReadPlatformLanguage();
  if (!SameLanguage(before, after)) {
    UiReloadFormSetTitles();
    // The statements fetch their strings again when they render.
    if (!mTextMode) UiLayoutForm(UiCurrentForm());
    if (mLanguageChanged != nullptr) mLanguageChanged();
  }
  // A submit request counts only when the callback succeeded; at depth 1 UiNavigateBack leaves the
  // stack as it is.
  if (request == EFI_BROWSER_ACTION_REQUEST_SUBMIT && !EFI_ERROR(status)) UiNavigateBack();
  SignalNamedEvent(&SETUP_UI_CALLBACK_DONE_EVENT_GUID);
  FreePool(before.Value);
  FreePool(after.Value);
  return status;
}

EFI_STATUS UiCallDriver(UI_FORM_SET* FormSet, UINT16 QuestionId, EFI_IFR_TYPE_VALUE* Value) {
  return UiCallDriver(FormSet, QuestionId, Value, EFI_BROWSER_ACTION_CHANGING, 0);
}
