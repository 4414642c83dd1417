// The alpha-blend rule of the setup UI, per Blue, Green and Red channel:
//   alpha 255:        the source value exactly
//   alpha 1 to 254:   ((256 - alpha) * destination + alpha * source) >> 8
//   alpha 0:          the destination unchanged
// The destination's alpha byte is never changed.
#pragma once
#include "setup_ui/draw/bitmap.h"

// The rule for one channel value (Alpha 0 gives Destination).
constexpr UINT8 UiBlendChannel(UINT8 Destination, UINT8 Source, UINT8 Alpha) {
  if (Alpha == 255) return Source;
  return static_cast<UINT8>(((256u - Alpha) * Destination + Alpha * Source) >> 8);
}

// Blends Count source pixels into Count destination pixels by the rule above.
VOID UiBlendRow(UI_PIXEL_WORD* Destination, const UI_PIXEL_WORD* Source, UINTN Count);
