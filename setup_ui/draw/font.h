// The setup UI's font: the platform's BITMAP_FONT_PROTOCOL, indexed by character.
#pragma once
#include "velk/bitmap_font.h"

// In graphics mode, once: locates the font protocol and builds the 64 K glyph index from
// its glyph list (a later record for the same character replaces an earlier one).
// EFI_SUCCESS when a font is loaded (also on later calls); EFI_UNSUPPORTED in text mode;
// EFI_NOT_FOUND without the protocol; EFI_OUT_OF_RESOURCES without memory for the index.
EFI_STATUS UiLoadFont();
// Drops the index so that the next UiLoadFont reads the font again (driver unload).
VOID UiUnloadFont();

// The loaded font's header, or NULL.
const BITMAP_FONT_HEADER* UiFontHeader();
// The glyph of Code, or NULL when the font has none (or none is loaded).
const BITMAP_FONT_GLYPH* UiFindGlyph(CHAR16 Code);
// The glyph's bitmap rows.
inline const UINT8* UiGlyphBitmap(const BITMAP_FONT_GLYPH* Glyph) {
  return reinterpret_cast<const UINT8*>(Glyph) + sizeof(BITMAP_FONT_GLYPH);
}
