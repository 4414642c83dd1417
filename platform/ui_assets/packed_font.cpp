/*
 * Walks the glyph records to check that they end inside the buffer, then points the font protocol
 * straight into that buffer without a copy.
 */
#include "platform/ui_assets/packed_font.h"

bool PackedFontIsWellFormed(ByteSpan Font) {
  if (Font.Size() < sizeof(BITMAP_FONT_HEADER)) return false;
  UINTN offset = sizeof(BITMAP_FONT_HEADER);
  while (Font.Size() - offset >= sizeof(BITMAP_FONT_GLYPH)) {
    const auto* glyph = reinterpret_cast<const BITMAP_FONT_GLYPH*>(Font.Data() + offset);
    if (glyph->Code == 0) return true;
    const UINTN size = BITMAP_FONT_GLYPH_SIZE(*glyph);
    // Keeps offset within Font.Size(), so the unsigned subtractions cannot wrap.
    if (size > Font.Size() - offset) return false;
    offset += size;
  }
  return false;
}

BITMAP_FONT_PROTOCOL PackedFontInterface(ByteSpan Font) {
  return {reinterpret_cast<const BITMAP_FONT_GLYPH*>(Font.Data() + sizeof(BITMAP_FONT_HEADER)),
          reinterpret_cast<const BITMAP_FONT_HEADER*>(Font.Data())};
}
