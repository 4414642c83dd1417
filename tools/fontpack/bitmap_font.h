// Rasterising characters with FreeType into the bitmap-font format the text renderer reads:
// a four-byte header (DefaultAdvance, LineHeight, Margin, BaselineAdjust) and glyph records
// (code, advance, width, rows, offset x, offset y, 1-bit rows, MSB leftmost) ending with code 0.
// Glyphs are drawn at four times the on-screen size; the renderer reduces by 4.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velk::tools {

struct FontSources {
  std::string latin;  // Latin, Greek, Cyrillic, symbols
  std::string cjk;    // East Asian characters and anything the first font lacks
  int pixelSize = 60; // em size of the 4x raster
};

struct PackedFont {
  std::vector<uint8_t> bytes;  // header, records, end record
  int glyphCount = 0;
  std::vector<char32_t> missing;  // characters neither font has
};

// Throws std::runtime_error when a font cannot be loaded or a glyph does not fit the fields.
PackedFont PackBitmapFont(const FontSources& sources, const std::set<char32_t>& characters);

constexpr size_t kFontHeaderSize = 4;
constexpr size_t kGlyphRecordHeaderSize = 7;

}  // namespace velk::tools
