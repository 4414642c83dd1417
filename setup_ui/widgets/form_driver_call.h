// Forwarding a question's change to the owning driver's configuration access, applying the
// form updates and the language change the driver makes meanwhile.
#pragma once
#include "setup_ui/widgets/form_set.h"
#include "uefi/ifr.h"

// Set by every driver call; the main loop clears it before an activation and reads it after.
extern BOOLEAN mDriverCallbackHappened;

// Called after a driver callback changed "PlatformLang", once the form sets' titles are
// reloaded and (graphics mode) the current form is laid out again: the session reloads its
// own strings and, in graphics mode, rebuilds the screen headers and shows the current form
// set again. May be NULL.
typedef VOID (*UI_LANGUAGE_CHANGED)();
extern UI_LANGUAGE_CHANGED mLanguageChanged;

// Calls FormSet's Callback with Action, QuestionId, Type and Value (NULL: a zero value),
// then rebuilds every form set the driver updated during the call, reloads the titles and
// lays the current form out again when "PlatformLang" changed, goes one level back when the
// driver asked to submit, and signals SETUP_UI_CALLBACK_DONE_EVENT_GUID. Returns the
// callback's status; EFI_UNSUPPORTED when the form set has no configuration access.
EFI_STATUS UiCallDriver(UI_FORM_SET* FormSet, UINT16 QuestionId, EFI_IFR_TYPE_VALUE* Value, EFI_BROWSER_ACTION Action,
                        UINT8 Type);
// EFI_BROWSER_ACTION_CHANGING with type 0 and Value (NULL: zero).
EFI_STATUS UiCallDriver(UI_FORM_SET* FormSet, UINT16 QuestionId, EFI_IFR_TYPE_VALUE* Value = nullptr);
