// One fixed setup screen, drawn by the UI's own screen code on whatever display the
// firmware offers. The firmware test application and the host renderer both call it, so
// that the real firmware's capture and the host's screenshot come from the same inputs.
#pragma once
#include "uefi/uefi.h"

// Builds the graphics screen context (four tabs, the first current and the third hovered),
// shows a form page of sixteen lines with the third one selected, scrolled by 60 pixels,
// and presents the whole screen without the pointer. Needs the graphics output on the
// console-output handle, the image provider and the bitmap font. Errors of the screen
// build and of the page allocation are returned.
EFI_STATUS DrawFixedSetupScreen();

// Frees the screen context, the page and everything the UI's drawing code kept.
VOID FreeFixedSetupScreen();
