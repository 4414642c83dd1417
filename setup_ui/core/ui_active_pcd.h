// The platform's UI-active PCD: raised while a setup session or a dialog runs, restored
// when a dialog ends. Without a PCD service both are no-ops.
#pragma once
#include "uefi/base.h"

// Remembers the current value, then sets the PCD to TRUE.
VOID UiRaiseActivePcd();
// Writes the remembered value back; with nothing remembered, remembers the current value
// without writing.
VOID UiRestoreActivePcd();
