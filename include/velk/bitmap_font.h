// BITMAP_FONT_PROTOCOL: the platform's proportional bitmap font for the setup UI. The
// interface is two pointers: the first glyph record and the font header.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID BITMAP_FONT_PROTOCOL_GUID = {
    0xCE42D579, 0x9CCA, 0x4062, {0x93, 0xE9, 0xE3, 0x5A, 0x3A, 0xA1, 0xAA, 0x36}};

struct BITMAP_FONT_HEADER {
  UINT8 DefaultAdvance;  // width and advance of the box drawn for a character without glyph
  UINT8 LineHeight;      // rows of every text raster
  INT8 Margin;           // when negative: -Margin blank columns before the text, 2 * -Margin extra width
  INT8 BaselineAdjust;
};
static_assert(sizeof(BITMAP_FONT_HEADER) == 4);

// One glyph record; records follow each other without gaps until one whose Code is 0.
// The bitmap (Rows x ceil(Width / 8) bytes, most significant bit leftmost) follows the
// fixed part, so the next record starts BITMAP_FONT_GLYPH_SIZE(record) bytes further.
#pragma pack(push, 1)
struct BITMAP_FONT_GLYPH {
  CHAR16 Code;
  UINT8 Advance;  // pixels to move right after the glyph
  UINT8 Width;    // bitmap width in pixels
  UINT8 Rows;     // bitmap height
  INT8 OffsetX;   // column offset of the bitmap from the pen position
  INT8 OffsetY;   // rise of the bitmap's bottom row above the baseline
  // UINT8 Bitmap[Rows * ((Width + 7) / 8)];
};
#pragma pack(pop)
static_assert(sizeof(BITMAP_FONT_GLYPH) == 7);
static_assert(__builtin_offsetof(BITMAP_FONT_GLYPH, Advance) == 2);
static_assert(__builtin_offsetof(BITMAP_FONT_GLYPH, OffsetY) == 6);

constexpr UINTN BITMAP_FONT_GLYPH_ROW_BYTES(const BITMAP_FONT_GLYPH& Glyph) { return (Glyph.Width + 7u) / 8u; }
constexpr UINTN BITMAP_FONT_GLYPH_SIZE(const BITMAP_FONT_GLYPH& Glyph) {
  return sizeof(BITMAP_FONT_GLYPH) + Glyph.Rows * BITMAP_FONT_GLYPH_ROW_BYTES(Glyph);
}

struct BITMAP_FONT_PROTOCOL {
  const BITMAP_FONT_GLYPH* Glyphs;
  const BITMAP_FONT_HEADER* Header;
};
