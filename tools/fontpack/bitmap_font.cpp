/*
 * Draws each requested character with FreeType as a 1-bit bitmap and serialises it behind a small
 * font header. Line metrics come from the Latin face alone, so they must be settled before the
 * glyph loop, and CJK glyphs share its baseline. The set is iterated in ascending order, which
 * leaves the records sorted by code. Characters without a glyph are collected for the caller,
 * whereas a value too large for its field aborts the whole font.
 */
#include "tools/fontpack/bitmap_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <stdexcept>
#include <string>

#include "tools/common/byte_buffer.h"
#include "tools/fontpack/glyph_set.h"

namespace velk::tools {

namespace {

// Faces belong to a library, so the library must be closed last; PackBitmapFont declares it first,
// and destruction runs in reverse.
struct LibraryCloser {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceCloser {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// The face is owned before its size is set, so a throw there still closes it. FreeType returns
// nonzero on error.
Face OpenFace(FT_Library library, const std::string& path, int pixelSize) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face)) throw std::runtime_error(path + ": cannot load font");
  Face owned(face);
  if (FT_Set_Pixel_Sizes(face, 0, pixelSize)) throw std::runtime_error(path + ": cannot set size");
  return owned;
}

// Checks before the value is narrowed to a byte, where it would otherwise wrap unnoticed.
// Font-wide values pass 0 as the character.
int FitsField(long v, long lo, long hi, const char* field, char32_t c) {
  if (v < lo || v > hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "glyph U+%04X: %s %ld does not fit its field", static_cast<unsigned>(c), field, v);
    throw std::runtime_error(buf);
  }
  return static_cast<int>(v);
}

}  // namespace

PackedFont PackBitmapFont(const FontSources& sources, const std::set<char32_t>& characters) {
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw)) throw std::runtime_error("FreeType does not start");
  Library library(raw);
  Face latin = OpenFace(raw, sources.latin, sources.pixelSize);
  Face cjk = OpenFace(raw, sources.cjk, sources.pixelSize);

  // Line metrics from the Latin face, rounded up to whole output pixels (multiples of 4).
  const int ascender = static_cast<int>(std::ceil(latin->size->metrics.ascender / 64.0));
  const int descender = static_cast<int>(std::ceil(-latin->size->metrics.descender / 64.0));
  // Ascender 57 and descender 14 give (71 + 3) / 4 * 4 = 72; the adjust is then 57 - 72 = -15.
  const int lineHeight = FitsField((ascender + descender + 3) / 4 * 4, 1, 255, "line height", 0);
  // The baseline lies `ascender` rows below the top: top row = LineHeight + adjust - OffsetY - Rows.
  const int baselineAdjust = FitsField(ascender - lineHeight, -128, 127, "baseline adjust", 0);
  const int defaultAdvance = FitsField(sources.pixelSize / 2, 1, 255, "default advance", 0);

  PackedFont font;
  ByteBuffer out;
  out.u8(defaultAdvance);
  out.u8(lineHeight);
  out.u8(0);  // Margin: no extra columns
  out.u8(static_cast<uint8_t>(static_cast<int8_t>(baselineAdjust)));

  for (char32_t c : characters) {
    // Code 0 would read as the end record, and the code field holds 16 bits.
    if (c == 0 || c > 0xFFFF) continue;
    FT_Face face = nullptr;
    // The Latin face goes first except for East Asian characters, which try it only after the CJK
    // face fails. Index 0 means the face lacks the character.
    if (!IsEastAsian(c) && FT_Get_Char_Index(latin.get(), c)) face = latin.get();
    else if (FT_Get_Char_Index(cjk.get(), c)) face = cjk.get();
    else if (FT_Get_Char_Index(latin.get(), c)) face = latin.get();
    if (!face) {
      font.missing.push_back(c);
      continue;
    }
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
      throw std::runtime_error("glyph U+" + std::to_string(static_cast<unsigned>(c)) + " does not render");
    // The slot is reused by the next load, so its bitmap has to be copied out within this pass.
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int width = FitsField(bm.width, 0, 255, "width", c);
    int rows = FitsField(bm.rows, 0, 255, "rows", c);
    bool ink = false;
    for (int y = 0; y < rows && !ink; ++y)
      for (int x = 0; x < (width + 7) / 8; ++x) ink |= bm.buffer[y * bm.pitch + x] != 0;
    if (!ink) width = rows = 0;  // blank glyphs (space) carry no bitmap
    // Advances are in 1/64 pixel: 2176 becomes 34.
    int advance = FitsField(std::lround(g->advance.x / 64.0), 0, 255, "advance", c);
    int offsetX = FitsField(width ? g->bitmap_left : 0, -128, 127, "offset x", c);
    // Height of the bitmap's lower edge over the baseline: top 30 with 43 rows gives -13, a
    // descender.
    int offsetY = FitsField(width ? g->bitmap_top - rows : 0, -128, 127, "offset y", c);

    out.u16(c);
    out.u8(advance);
    out.u8(width);
    out.u8(rows);
    out.u8(static_cast<uint8_t>(static_cast<int8_t>(offsetX)));
    out.u8(static_cast<uint8_t>(static_cast<int8_t>(offsetY)));
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < rows; ++y) {
      // FreeType may pad its rows, so the source steps by pitch while the output takes rowBytes.
      const unsigned char* src = bm.buffer + y * bm.pitch;
      for (int x = 0; x < rowBytes; ++x) {
        uint8_t b = src[x];
        // Clears the unused low bits of the last byte: width 9 leaves one pixel there, mask 0x80.
        if (x == rowBytes - 1 && width % 8) b &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        out.u8(b);
      }
    }
    ++font.glyphCount;
  }
  for (int i = 0; i < static_cast<int>(kGlyphRecordHeaderSize); ++i) out.u8(0);  // end record: code 0
  font.bytes = out.bytes();
  return font;
}

}  // namespace velk::tools
