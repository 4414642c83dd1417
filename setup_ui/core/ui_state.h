// Driver-lifetime state of the setup UI shared by its subsystems. All of it is zero at load
// unless a default is given in ui_state.cpp. The text-mode flag lives with the drawing code
// (draw/draw_mode.h).
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/graphics_output.h"

extern BOOLEAN mUiInitialized;          // storage list and string set prepared once
extern BOOLEAN mSetupEntered;           // a setup session is armed
extern BOOLEAN mReadyToBootSeen;        // from here on nothing is submitted to drivers
extern BOOLEAN mSetDisplayMode;         // default TRUE: switch to 1024 x 768 when the screen is built
extern BOOLEAN mBrowserOverrideWanted;  // default TRUE
extern BOOLEAN mBrowserOverridden;      // the firmware form browser's two functions are replaced
extern EFI_GRAPHICS_OUTPUT_PROTOCOL* mGraphicsOutput;  // of the console-output handle, once known
extern BOOLEAN mFrameBufferWriteCombined;
extern UINT8 mTickCounter;              // counted down by the 15 Hz tick

// The value of the UI-active PCD before the UI raised it.
struct UI_ACTIVE_PCD_SAVE {
  BOOLEAN Value;
  BOOLEAN Saved;
};
extern UI_ACTIVE_PCD_SAVE mUiActivePcdSave;
