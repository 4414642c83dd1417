/*
 * Defines the shared state with its load-time values; mUiActivePcdSave starts unsaved, so a
 * restore before any raise writes nothing.
 */
#include "setup_ui/core/ui_state.h"

BOOLEAN mUiInitialized = FALSE;
BOOLEAN mSetupEntered = FALSE;
BOOLEAN mReadyToBootSeen = FALSE;
BOOLEAN mSetDisplayMode = TRUE;
BOOLEAN mBrowserOverrideWanted = TRUE;
BOOLEAN mBrowserOverridden = FALSE;
EFI_GRAPHICS_OUTPUT_PROTOCOL* mGraphicsOutput = nullptr;
BOOLEAN mFrameBufferWriteCombined = FALSE;
UINT8 mTickCounter = 0;
UI_ACTIVE_PCD_SAVE mUiActivePcdSave = {FALSE, FALSE};
