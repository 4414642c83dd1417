#include "setup_ui/core/protocol_tables.h"

#include "setup_ui/core/browser_callback.h"
#include "setup_ui/core/session.h"
#include "setup_ui/core/session_exit.h"
#include "setup_ui/core/session_launch.h"
#include "setup_ui/core/touch_mode.h"
#include "setup_ui/dialogs/dialogs.h"

namespace {

// Slot 5 of the dialog table is reserved for good.
EFI_STATUS EFIAPI Reserved5() { return EFI_UNSUPPORTED; }

}  // namespace

SETUP_UI_LAUNCH_PROTOCOL mLaunchProtocol = {UiPrepareScreen, UiRunSetup, UiToggleBrowserOverride};

SETUP_UI_EXIT_PROTOCOL mExitProtocol = {UiConfirmSaveChanges, UiConfirmExit};

// Callers reach an operation by its position, so the order is fixed. Counting from 0, Reserved5
// fills index 5; without it UiShowTwoColumnPage would slip from 6 to 5 and the later entries with
// it.
SETUP_UI_DIALOG_PROTOCOL mDialogProtocol = {
    UiShowPage,
    UiShowPageAndWait,
    UiAskChoice,
    UiAskChoiceCentred,
    UiInputString,
    Reserved5,
    UiShowTwoColumnPage,
    UiInputPassword,
    UiInputStringWithList,
    UiAskChoiceWithKeys,
    UiAskChoiceFull,
    UiInputStringEx,
    UiInputStringWithListEx,
    UiInputStringFull,
    UiInputStringWithListFull,
    UiMessageBox,
    UiShowLogPage,
    UiShowProgressPage,
    UiShowProgressPageFull,
};

SETUP_UI_MENU_PROTOCOL mMenuProtocol = {UiShowMenu};

SETUP_UI_MODE_PROTOCOL mModeProtocol = {UiGetTouchMode, UiSetTouchMode};
