// The agent launch's own helpers.
#pragma once
#include "uefi/protocol/graphics_output.h"

// The widest mode, on equal width the taller one, the first on a full tie. FALSE when no
// mode can be queried.
BOOLEAN FindLargestGraphicsMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* Graphics, UINT32* Mode);
