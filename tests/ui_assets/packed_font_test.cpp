// The packed font: its header and glyph records as the text renderer reads them, and the
// check that keeps a damaged font from being published.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "hii/mUiFont.h"
#include "platform/ui_assets/packed_font.h"

namespace {

// Every glyph by code, walking the records as the renderer does but never past the array.
std::map<CHAR16, const BITMAP_FONT_GLYPH*> GlyphsByCode(const BITMAP_FONT_PROTOCOL& font) {
  std::map<CHAR16, const BITMAP_FONT_GLYPH*> glyphs;
  const auto* record = reinterpret_cast<const UINT8*>(font.Glyphs);
  const UINT8* end = mUiFont + mUiFontSize;
  while (record + sizeof(BITMAP_FONT_GLYPH) <= end) {
    const auto* glyph = reinterpret_cast<const BITMAP_FONT_GLYPH*>(record);
    const CHAR16 code = glyph->Code;  // a packed field: copied, never bound to a reference
    if (code == 0) return glyphs;
    glyphs[code] = glyph;
    record += BITMAP_FONT_GLYPH_SIZE(*glyph);
  }
  ADD_FAILURE() << "the records run past the font without an end record";
  return glyphs;
}

bool HasInk(const BITMAP_FONT_GLYPH& glyph) {
  const UINT8* bits = reinterpret_cast<const UINT8*>(&glyph) + sizeof(BITMAP_FONT_GLYPH);
  for (UINTN i = 0; i < glyph.Rows * BITMAP_FONT_GLYPH_ROW_BYTES(glyph); ++i)
    if (bits[i] != 0) return true;
  return false;
}

TEST(PackedFont, HeaderAndGlyphsAreWhatTheRendererNeeds) {
  const ByteSpan bytes(mUiFont, mUiFontSize);
  ASSERT_TRUE(PackedFontIsWellFormed(bytes));
  const BITMAP_FONT_PROTOCOL font = PackedFontInterface(bytes);
  EXPECT_EQ(reinterpret_cast<const UINT8*>(font.Header), mUiFont);
  EXPECT_EQ(reinterpret_cast<const UINT8*>(font.Glyphs), mUiFont + sizeof(BITMAP_FONT_HEADER));

  const BITMAP_FONT_HEADER& header = *font.Header;
  EXPECT_GT(header.LineHeight, 0);
  EXPECT_GT(header.DefaultAdvance, 0);
  EXPECT_EQ(header.LineHeight % 4, 0) << "text is reduced by 4";
  EXPECT_NE(font.Glyphs->Code, 0) << "the first record is a glyph";

  const std::map<CHAR16, const BITMAP_FONT_GLYPH*> glyphs = GlyphsByCode(font);
  // Letters of the Latin, Cyrillic and Japanese texts the UI shows (the language names among
  // them), and the space.
  for (CHAR16 code : {u'A', u'g', u'É', u'Р', u'日', u'本'}) {
    SCOPED_TRACE(static_cast<int>(code));
    ASSERT_TRUE(glyphs.count(code));
    const BITMAP_FONT_GLYPH& glyph = *glyphs.at(code);
    EXPECT_GT(glyph.Advance, header.LineHeight / 8);
    EXPECT_LE(glyph.Advance, 2 * header.LineHeight);
    EXPECT_GT(glyph.Width, 0);
    EXPECT_GT(glyph.Rows, 0);
    EXPECT_LE(glyph.Rows, header.LineHeight);
    EXPECT_TRUE(HasInk(glyph));
  }
  EXPECT_EQ(glyphs.at(u'A')->OffsetY, 0) << "'A' stands on the baseline";
  EXPECT_LT(glyphs.at(u'g')->OffsetY, 0) << "'g' descends below it";
  ASSERT_TRUE(glyphs.count(u' '));
  EXPECT_GT(glyphs.at(u' ')->Advance, 0);
}

std::vector<UINT8> Font(std::initializer_list<std::vector<UINT8>> records) {
  std::vector<UINT8> bytes = {8, 16, 0, 0};
  for (const std::vector<UINT8>& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

TEST(PackedFont, OnlyWholeRecordChainsWithAnEndRecordAreAccepted) {
  const std::vector<UINT8> glyphA = {'A', 0, 9, 9, 2, 0, 0, 0xFF, 0x80, 0x7F, 0x00};  // 9 x 2: two bytes a row
  const std::vector<UINT8> blank = {' ', 0, 5, 0, 0, 0, 0};                          // no bitmap
  const std::vector<UINT8> end(7, 0);
  struct Case {
    const char* what;
    std::vector<UINT8> font;
    bool accepted;
  } cases[] = {
      {"glyphs and end record", Font({glyphA, blank, end}), true},
      {"end record only", Font({end}), true},
      {"bytes after the end record", Font({end, {1, 2, 3}}), true},
      {"no end record", Font({glyphA, blank}), false},
      {"end record cut short", Font({glyphA, std::vector<UINT8>(6, 0)}), false},
      {"bitmap runs past the end", Font({std::vector<UINT8>(glyphA.begin(), glyphA.end() - 1)}), false},
      {"header only", Font({}), false},
      {"shorter than a header", {8, 16}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PackedFontIsWellFormed(ByteSpan(c.font.data(), c.font.size())), c.accepted);
  }
}

}  // namespace
