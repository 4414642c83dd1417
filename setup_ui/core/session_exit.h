// Leaving a session: sending every changed store to its driver, and the two exit questions
// of SETUP_UI_EXIT_PROTOCOL.
#pragma once
#include "uefi/base.h"

// Sends each store that came from its driver back through the driver's RouteConfig, then
// signals SETUP_SAVED_EVENT_GUID. Errors of single stores are ignored. Does nothing at all
// after ready-to-boot.
VOID UiSubmitAllStorage();

// TRUE when the user chose yes (the stores are then submitted).
BOOLEAN EFIAPI UiConfirmSaveChanges();
// TRUE for yes (stores submitted) and no (SETUP_DISCARDED_EVENT_GUID signalled); FALSE when
// the user cancelled, with the setup screen shown again.
BOOLEAN EFIAPI UiConfirmExit();
