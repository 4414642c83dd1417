// SETUP_UI_LAUNCH_PROTOCOL.RunSetup (PrepareScreen is in session.h, the override switch in
// browser_callback.h).
#pragma once
#include "uefi/base.h"

// Arms the session, runs the main loop until the user leaves, then resets the machine cold.
// Returns only when ResetSystem does.
EFI_STATUS EFIAPI UiRunSetup();

// The tabs' sources of the screen: the loaded form sets and their titles, the help label
// and text. Called again when the form sets or the language change.
VOID UiUpdateScreenSources();
