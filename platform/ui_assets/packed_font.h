// The setup UI's bitmap font as built into this driver: a header and glyph records ending
// with a record whose code is 0 (include/velk/bitmap_font.h).
#pragma once
#include "lib/span.h"
#include "velk/bitmap_font.h"

// True when Font holds a header and a chain of whole glyph records that ends with the end
// record inside Font. Readers of BITMAP_FONT_PROTOCOL walk the records until code 0 with no
// size to stop them, so a font that fails this check must never be published.
bool PackedFontIsWellFormed(ByteSpan Font);

// The protocol's two pointers into a font that PackedFontIsWellFormed accepted.
BITMAP_FONT_PROTOCOL PackedFontInterface(ByteSpan Font);
