#include "setup_ui/draw/text_raster.h"

#include "lib/pool.h"
#include "setup_ui/draw/font.h"

namespace {

inline UINT32 LeadingMargin(const BITMAP_FONT_HEADER* header) {
  return header->Margin < 0 ? static_cast<UINT32>(-header->Margin) : 0;
}

inline UINT32 Advance(const BITMAP_FONT_HEADER* header, const BITMAP_FONT_GLYPH* glyph) {
  return glyph != nullptr ? glyph->Advance : header->DefaultAdvance;
}

// Sets Count bits of a raster row from bit position Column, clipped to the raster width.
struct RasterRow {
  UINT8* Bytes;
  UINT32 Width;

  VOID Set(INT64 column) const {
    if (column < 0 || column >= Width) return;
    Bytes[column >> 3] |= static_cast<UINT8>(0x80u >> (column & 7));
  }
};

RasterRow Row(const UI_RASTER* raster, INT64 row) {
  return {raster->Bits + static_cast<UINTN>(row) * ((raster->Width + 7) / 8), raster->Width};
}

// ORs a glyph's bitmap in with its left column at penX, a byte at a time; rows outside the
// raster and columns past the glyph's width or the raster's width are cut.
VOID DrawGlyph(UI_RASTER* raster, const BITMAP_FONT_HEADER* header, const BITMAP_FONT_GLYPH* glyph, INT64 penX) {
  INT64 left = penX + glyph->OffsetX;
  if (left < 0) left = 0;
  const INT64 right = velk::min<INT64>(left + glyph->Width, raster->Width);  // exclusive
  if (right <= left) return;
  const INT64 top = static_cast<INT64>(header->LineHeight) + header->BaselineAdjust - glyph->OffsetY - glyph->Rows;
  const UINT8* bits = UiGlyphBitmap(glyph);
  const UINTN rowBytes = BITMAP_FONT_GLYPH_ROW_BYTES(*glyph);
  for (UINT32 r = 0; r < glyph->Rows; ++r) {
    const INT64 y = top + r;
    if (y < 0 || y >= raster->Height) continue;
    UINT8* target = Row(raster, y).Bytes;
    const UINT8* source = bits + r * rowBytes;
    for (UINTN k = 0; k < rowBytes; ++k) {
      const INT64 column = left + static_cast<INT64>(8 * k);  // column of the byte's leftmost bit
      if (column >= right) break;
      UINT8 byte = source[k];
      if (right - column < 8) byte &= static_cast<UINT8>(0xFF00u >> (right - column));
      if (byte == 0) continue;
      const UINTN index = static_cast<UINTN>(column >> 3);
      const UINT32 shift = static_cast<UINT32>(column & 7);
      target[index] |= static_cast<UINT8>(byte >> shift);
      // Bits spilling into the next byte lie left of `right`, so that byte is inside the row.
      const UINT8 spill = static_cast<UINT8>(byte << (8 - shift));
      if (shift != 0 && spill != 0) target[index + 1] |= spill;
    }
  }
}

// The solid box that stands for a character the font has no glyph for.
VOID DrawMissingBox(UI_RASTER* raster, const BITMAP_FONT_HEADER* header, INT64 penX) {
  for (UINT32 y = 0; y < raster->Height; ++y) {
    const RasterRow target = Row(raster, y);
    for (UINT32 c = 0; c < header->DefaultAdvance; ++c) target.Set(penX + c);
  }
}

}  // namespace

UINT32 UiMeasureRun(const CHAR16* Chars, UINTN Length) {
  const BITMAP_FONT_HEADER* header = UiFontHeader();
  if (header == nullptr) return 0;
  UINT64 width = 2ull * LeadingMargin(header);
  for (UINTN i = 0; i < Length; ++i) width += Advance(header, UiFindGlyph(Chars[i]));
  return width > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT32>(width);
}

UINT32 UiCharAdvance(CHAR16 Char) {
  const BITMAP_FONT_HEADER* header = UiFontHeader();
  return header != nullptr ? Advance(header, UiFindGlyph(Char)) : 0;
}

EFI_STATUS UiRasterizeRun(const CHAR16* Chars, UINTN Length, UI_RASTER* Raster) {
  *Raster = {};
  const EFI_STATUS loaded = UiLoadFont();
  if (EFI_ERROR(loaded)) return loaded;
  const BITMAP_FONT_HEADER* header = UiFontHeader();
  const UINT32 width = UiMeasureRun(Chars, Length);
  const UINTN bytes = static_cast<UINTN>((width + 7) / 8) * header->LineHeight;
  if (bytes != 0) {
    Raster->Bits = static_cast<UINT8*>(AllocateZeroPool(bytes));
    if (Raster->Bits == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  Raster->Height = header->LineHeight;
  Raster->Width = width;
  if (Raster->Bits == nullptr) return EFI_SUCCESS;

  INT64 penX = LeadingMargin(header);
  for (UINTN i = 0; i < Length; ++i) {
    const BITMAP_FONT_GLYPH* glyph = UiFindGlyph(Chars[i]);
    if (glyph == nullptr) {
      DrawMissingBox(Raster, header, penX);
    } else if (glyph->Width != 0) {
      DrawGlyph(Raster, header, glyph, penX);
    }
    penX += Advance(header, glyph);
  }
  return EFI_SUCCESS;
}
