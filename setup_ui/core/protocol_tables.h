// The interface tables the driver installs at start-up.
#pragma once
#include "velk/setup_ui_dialog.h"
#include "velk/setup_ui_mode.h"
#include "velk/setup_ui_session.h"

extern SETUP_UI_LAUNCH_PROTOCOL mLaunchProtocol;
extern SETUP_UI_EXIT_PROTOCOL mExitProtocol;
extern SETUP_UI_DIALOG_PROTOCOL mDialogProtocol;
extern SETUP_UI_MENU_PROTOCOL mMenuProtocol;
extern SETUP_UI_MODE_PROTOCOL mModeProtocol;
