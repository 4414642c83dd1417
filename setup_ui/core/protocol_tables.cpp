#include "setup_ui/core/protocol_tables.h"

#include "setup_ui/core/touch_mode.h"

namespace {

// Stand-in for an operation whose subsystem is not in this image yet.
template <typename... Args> EFI_STATUS EFIAPI NotAvailable(Args...) { return EFI_UNSUPPORTED; }
// The exit questions' stand-in: without the session nothing is confirmed.
BOOLEAN EFIAPI NotConfirmed() { return FALSE; }

// Slot 5 of the dialog table is reserved for good.
EFI_STATUS EFIAPI Reserved5() { return EFI_UNSUPPORTED; }

}  // namespace

SETUP_UI_LAUNCH_PROTOCOL mLaunchProtocol = {NotAvailable, NotAvailable, NotAvailable};

SETUP_UI_EXIT_PROTOCOL mExitProtocol = {NotConfirmed, NotConfirmed};

SETUP_UI_DIALOG_PROTOCOL mDialogProtocol = {
    NotAvailable,  // ShowPage
    NotAvailable,  // ShowPageAndWait
    NotAvailable,  // AskChoice
    NotAvailable,  // AskChoiceCentred
    NotAvailable,  // InputString
    Reserved5,
    NotAvailable,  // ShowTwoColumnPage
    NotAvailable,  // InputPassword
    NotAvailable,  // InputStringWithList
    NotAvailable,  // AskChoiceWithKeys
    NotAvailable,  // AskChoiceFull
    NotAvailable,  // InputStringEx
    NotAvailable,  // InputStringWithListEx
    NotAvailable,  // InputStringFull
    NotAvailable,  // InputStringWithListFull
    NotAvailable,  // MessageBox
    NotAvailable,  // ShowLogPage
    NotAvailable,  // ShowProgressPage
    NotAvailable,  // ShowProgressPageFull
};

SETUP_UI_MENU_PROTOCOL mMenuProtocol = {NotAvailable};

SETUP_UI_MODE_PROTOCOL mModeProtocol = {UiGetTouchMode, UiSetTouchMode};
