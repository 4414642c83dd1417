// Font packer: the records of a small font, drawn and reduced by 4 the way the UI's text
// renderer does, give glyphs of the expected advance, line height and placement.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <filesystem>

#include "tools/fontpack/bitmap_font.h"
#include "tools/imagepack/png_image.h"
#include "tools/fontpack/glyph_set.h"

using namespace velk::tools;

namespace {

struct Glyph {
  int advance, width, rows, offsetX, offsetY;
  const uint8_t* bits;
};

struct ParsedFont {
  int defaultAdvance, lineHeight, margin, baselineAdjust;
  std::map<char32_t, Glyph> glyphs;
};

ParsedFont Parse(const std::vector<uint8_t>& bytes) {
  ParsedFont f{bytes[0], bytes[1], static_cast<int8_t>(bytes[2]), static_cast<int8_t>(bytes[3]), {}};
  size_t at = kFontHeaderSize;
  for (;;) {
    EXPECT_LE(at + kGlyphRecordHeaderSize, bytes.size());
    char32_t code = bytes[at] | bytes[at + 1] << 8;
    if (code == 0) {
      EXPECT_EQ(at + kGlyphRecordHeaderSize, bytes.size()) << "data after the end record";
      break;
    }
    Glyph g{bytes[at + 2], bytes[at + 3], bytes[at + 4], static_cast<int8_t>(bytes[at + 5]),
            static_cast<int8_t>(bytes[at + 6]), &bytes[at + 7]};
    f.glyphs[code] = g;
    at += kGlyphRecordHeaderSize + g.rows * ((g.width + 7) / 8);
  }
  return f;
}

// Reference text rasteriser and 4x box reduction; returns coverage 0..16 per output pixel.
struct Reduced {
  int width, height;
  std::vector<int> coverage;
  int At(int x, int y) const { return coverage[y * width + x]; }
};

Reduced Render(const ParsedFont& f, const std::u32string& text, std::vector<int>* penStarts) {
  int width = 0;
  for (char32_t c : text) width += f.glyphs.count(c) ? f.glyphs.at(c).advance : f.defaultAdvance;
  std::vector<uint8_t> raster(static_cast<size_t>(width) * f.lineHeight);
  int pen = 0;
  for (char32_t c : text) {
    penStarts->push_back(pen);
    const Glyph& g = f.glyphs.at(c);
    int top = f.lineHeight + f.baselineAdjust - g.offsetY - g.rows;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        bool bit = g.bits[y * ((g.width + 7) / 8) + x / 8] & (0x80 >> (x % 8));
        int rx = std::max(0, pen + g.offsetX) + x, ry = top + y;
        EXPECT_TRUE(ry >= 0 && ry < f.lineHeight) << "glyph U+" << std::hex << unsigned(c) << " leaves the line";
        if (bit && rx < width && ry >= 0 && ry < f.lineHeight) raster[ry * width + rx] = 1;
      }
    pen += g.advance;
  }
  Reduced r{(width + 3) / 4, (f.lineHeight + 3) / 4, {}};
  r.coverage.assign(static_cast<size_t>(r.width) * r.height, 0);
  for (int y = 0; y < f.lineHeight; ++y)
    for (int x = 0; x < width; ++x) r.coverage[(y / 4) * r.width + x / 4] += raster[y * width + x];
  return r;
}

// Rows (of the reduced image) that carry ink in the given column range.
std::pair<int, int> InkRows(const Reduced& r, int x0, int x1) {
  int first = -1, last = -1;
  for (int y = 0; y < r.height; ++y)
    for (int x = x0; x < x1 && x < r.width; ++x)
      if (r.At(x, y) > 0) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

}  // namespace

TEST(FontPacker, SmallFontRendersWithExpectedMetrics) {
  const std::u32string text = U"AgÉ中";
  FontSources sources{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 60};
  PackedFont packed = PackBitmapFont(sources, std::set<char32_t>(text.begin(), text.end()));
  ASSERT_EQ(packed.glyphCount, 4);
  EXPECT_TRUE(packed.missing.empty());
  ParsedFont font = Parse(packed.bytes);
  ASSERT_EQ(font.glyphs.size(), 4u);

  // Line: DejaVu's ascender + descender at 60 px (56 + 15), rounded up to whole output rows.
  EXPECT_EQ(font.lineHeight, 72);
  EXPECT_EQ(font.lineHeight % 4, 0);
  // Advances are those of the fonts at four times the on-screen size: DejaVu 'A' is 0.684 em,
  // 'g' 0.635 em, the ideograph a full em.
  EXPECT_EQ(font.glyphs.at(U'A').advance, 41);
  EXPECT_EQ(font.glyphs.at(U'g').advance, 38);
  EXPECT_EQ(font.glyphs.at(U'É').advance, 38);  // as 'E', 0.632 em
  EXPECT_EQ(font.glyphs.at(U'中').advance, 60);

  std::vector<int> pens;
  Reduced r = Render(font, text, &pens);
  EXPECT_EQ(r.height, 18);  // on-screen line height
  EXPECT_EQ(r.width, (41 + 38 + 38 + 60 + 3) / 4);

  auto [aTop, aBottom] = InkRows(r, pens[0] / 4, pens[1] / 4);
  auto [gTop, gBottom] = InkRows(r, pens[1] / 4 + 1, pens[2] / 4);
  auto [eTop, eBottom] = InkRows(r, pens[2] / 4 + 1, pens[3] / 4);
  auto [cTop, cBottom] = InkRows(r, pens[3] / 4 + 1, r.width);
  // 'A' and 'É' stand on the baseline, 'g' descends below it, the accent rises above 'A'.
  EXPECT_EQ(aBottom, eBottom);
  EXPECT_GT(gBottom, aBottom);
  EXPECT_LT(eTop, aTop);
  EXPECT_GE(eTop, 0);
  EXPECT_GE(cTop, 0);  // the ideograph has ink and sits on the line as well
  EXPECT_GE(cBottom, aBottom);
  // Solid strokes reduce to full-coverage pixels: the box filter keeps interiors opaque.
  int maxCoverage = 0;
  for (int v : r.coverage) maxCoverage = std::max(maxCoverage, v);
  EXPECT_EQ(maxCoverage, 16);

  // A preview for people tuning the font: black on white, twice enlarged.
  RgbaImage preview{r.width * 2, r.height * 2, {}};
  preview.rgba.resize(static_cast<size_t>(preview.width) * preview.height * 4);
  for (int y = 0; y < preview.height; ++y)
    for (int x = 0; x < preview.width; ++x) {
      uint8_t v = static_cast<uint8_t>(255 - r.At(x / 2, y / 2) * 255 / 16);
      uint8_t* p = preview.At(x, y);
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  WritePng((std::filesystem::temp_directory_path() / "velk_font_preview.png").string(), preview);
}

TEST(FontPacker, BlankGlyphsHaveNoBitmapAndUnknownCharactersAreReported) {
  FontSources sources{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 60};
  PackedFont packed = PackBitmapFont(sources, {U' ', 0xE000});
  EXPECT_EQ(packed.glyphCount, 1);
  ASSERT_EQ(packed.missing.size(), 1u);
  EXPECT_EQ(packed.missing[0], 0xE000u);
  ParsedFont font = Parse(packed.bytes);
  EXPECT_EQ(font.glyphs.at(U' ').width, 0);
  EXPECT_GT(font.glyphs.at(U' ').advance, 0);
  EXPECT_THROW(PackBitmapFont({"/nonexistent.ttf", sources.cjk, 60}, {U'A'}), std::runtime_error);
}

TEST(FontPacker, CollectsCharactersOfStringSourcesIncludingEscapes) {
  std::set<char32_t> chars =
      CharactersOfStringSources({VELK_TOOLS_TEST_DATA "/three_languages.uni"});
  for (char32_t c : {U'設', U'定', U'日', U'é', U'T'}) EXPECT_TRUE(chars.count(c)) << unsigned(c);
  EXPECT_FALSE(chars.count(U'\n'));
  EXPECT_TRUE(IsEastAsian(U'中'));
  EXPECT_FALSE(IsEastAsian(U'Ж'));
}

namespace {

TEST(FontPacker, TheBaseSetCoversWhatAFirmwareKeyboardTypesAndTheLatinFontDrawsIt) {
  const std::set<char32_t> base = BaseCharacterSet();
  // Typed text no string file holds: Latin Extended-A, Greek, Cyrillic, symbols.
  for (char32_t c : std::u32string(U"AŁőŻ€£¥Ωλж Ё№™‰«»…")) {
    EXPECT_TRUE(base.count(c)) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(base.count(U'한')) << "East Asian characters come from the string files only";
  FontSources sources{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 60};
  const PackedFont packed = PackBitmapFont(sources, base);
  EXPECT_TRUE(packed.missing.empty()) << packed.missing.size() << " characters without a glyph";
  EXPECT_EQ(packed.glyphCount, static_cast<int>(base.size()));
}

}  // namespace
