// Whether touch devices are read: the UI asks its own SETUP_UI_MODE_PROTOCOL (located
// once), so that a mode other drivers set is honoured.
#pragma once
#include "uefi/base.h"

// TRUE when the mode read through the protocol is 1.
BOOLEAN UiTouchInputEnabled();
