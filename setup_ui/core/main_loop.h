// The main loop of a setup session: shows the form on top of the navigation stack inside
// the setup screen, keeps the keyboard focus on one statement, follows the pointer,
// dispatches keys and clicks to the statement classes and the screen's controls, refreshes
// the statements that ask for it, and ends when the user confirms leaving.
#pragma once
#include "setup_ui/core/screen.h"

// Cleared while a statement editor, a help balloon or an exit question runs: the refresh
// timer then does nothing.
extern BOOLEAN mRefreshAllowed;
// First visible row of the current form's pages (pixels; lines in text mode).
extern UINT64 mScrollOffset;

// The main loop's side of the screen controls' actions (depth, scrolling, focus, help).
extern const UI_SCREEN_NAVIGATION mMainLoopNavigation;

// Shows the session's screen again after a dialog composed its page in the back buffer:
// the frame, the tabs and the current form as they stand.
VOID UiRepaintSession();
// The session's frame and tabs in the back buffer again after a dialog, nothing drawn in the
// content area nor presented: for a form change that follows and draws its form.
VOID UiRestoreSessionFrame();

// Runs until the exit question is answered yes or no.
VOID UiMainLoop();
