// The setup screen's frame (background, header and content frames, bottom band with the
// help button) as composed when the session was armed. Dialogs compose their pages in the
// same back buffer, so the frame is put back before the session's screen is shown again.
#pragma once
#include "uefi/base.h"

// Keeps a copy of the back buffer as it is now (graphics mode); the old copy is dropped.
VOID UiKeepSetupFrame();
// Puts the frame back into the back buffer and clears every hit code but the help
// button's; text mode: the empty text frame. FALSE when there is no frame to restore.
BOOLEAN UiRestoreSetupFrame();
VOID UiReleaseSetupFrame();
