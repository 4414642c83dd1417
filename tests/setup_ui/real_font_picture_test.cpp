// Wrapped paragraphs in four languages with the packed product font, written to PNG files
// in the build directory for a person to look at.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw_test_env.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/help_icon.h"
#include "setup_ui/draw/text.h"

namespace drawtest {
namespace {

constexpr UINT32 kMaxWidth = 600;
constexpr UINT32 kIndent = 24;

// Loads the font file in SetUp and hands it over as a bare pointer, so every test here measures
// and draws with real glyphs instead of the hand-made ones of TestFont.
class RealFontPictureTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    std::ifstream in(VELK_DRAW_TEST_FONT, std::ios::binary);
    ASSERT_TRUE(in) << VELK_DRAW_TEST_FONT;
    // The stream-buffer iterator copies raw bytes; formatted extraction would skip bytes that look
    // like white space and shift the font's contents.
    font_.assign(std::istreambuf_iterator<char>(in), {});
    // InstallPackedFont gets no length, so a file that cannot hold more than the header is stopped
    // here.
    ASSERT_GT(font_.size(), sizeof(BITMAP_FONT_HEADER));
    InstallPackedFont(font_.data());
  }
  // Held by the fixture, not by SetUp, so that the bytes stay in place while the test body uses
  // the font.
  std::vector<UINT8> font_;
};

// Writes the bitmap, every pixel drawn as a Scale x Scale square.
void WritePng(const std::filesystem::path& path, const UI_BITMAP& bitmap, UINT32 scale = 1) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // A failed assertion returns from this function only; the calling test goes on after it.
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, bitmap.Width * scale, bitmap.Height * scale, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<UINT8> row(bitmap.Width * scale * 4);
  for (UINT32 r = 0; r < bitmap.Height * scale; ++r) {
    for (UINT32 c = 0; c < bitmap.Width * scale; ++c) {
      // Integer division repeats each source pixel: at scale 3, output columns 0 to 2 read source
      // column 0 and columns 3 to 5 read column 1. Rows work the same way.
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = bitmap.Pixels[(r / scale) * bitmap.Width + c / scale];
      // The PNG row wants red, green, blue, alpha, while the blt pixel starts with blue, so the
      // channels are copied by name. Reserved carries the alpha.
      row[c * 4 + 0] = p.Red;
      row[c * 4 + 1] = p.Green;
      row[c * 4 + 2] = p.Blue;
      row[c * 4 + 3] = p.Reserved;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST_F(RealFontPictureTest, WrappedParagraphsInFourLanguages) {
  // The first three samples break at spaces. The Japanese one has none, so its breaks must come
  // from the characters and the ideographic punctuation.
  const std::u16string samples[] = {
      u"Secure Boot keeps the firmware from starting software that is not signed by a trusted key. Turn it off "
      u"only to start an operating system that does not support it.",
      u"Le démarrage sécurisé empêche le micrologiciel de lancer un logiciel qui n'est pas signé par une clé de "
      u"confiance. Désactivez-le uniquement pour démarrer un système d'exploitation qui ne le prend pas en charge.",
      u"Безопасная загрузка не позволяет микропрограмме запускать программы, не подписанные доверенным ключом. "
      u"Отключайте её только для запуска операционной системы, которая её не поддерживает.",
      u"セキュアブートは、信頼できる鍵で署名されていないソフトウェアをファームウェアが起動しないようにします。"
      u"対応していないオペレーティングシステムを起動する場合にのみ無効にしてください。",
  };
  // Every paragraph wraps into a white page, one under the other, with a grey title line
  // drawn from its own text object.
  PoolBitmap page(560, kMaxWidth + 40, UI_COLOUR_WHITE);
  UINT32 row = 20;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = UiPixel(UI_COLOUR_BLACK), clear = UiPixel(UI_COLOUR_CLEAR_WHITE);
  // The loop copies each string because UI_TEXT takes a pointer to writable characters and the
  // samples are const.
  for (std::u16string text : samples) {
    UI_TEXT paragraph = {};
    paragraph.Text = text.data();
    ASSERT_EQ(UiWrapText(&paragraph, &black, &clear, kMaxWidth, kIndent), EFI_SUCCESS);
    // The font's line height is in raster rows and wrapping reduces by 4, rounding up: 30 raster
    // rows would give (30 + 3) / 4 = 8 pixels.
    const UINT32 lineHeight = (UiFontHeader()->LineHeight + 3) / 4;
    EXPECT_LE(paragraph.Image.Width, kMaxWidth);
    EXPECT_GE(paragraph.Image.Height, 2 * lineHeight) << "each sample needs more than one line";
    UiBlendBitmap(&page.Bitmap, &paragraph.Image, row, 20);
    row += paragraph.Image.Height + 16;
    // The characters belong to the loop's string, so the object lets go of them before its raster
    // and image are released.
    paragraph.Text = nullptr;
    UiResetText(&paragraph);
  }
  // The sum includes the 16-row gap after the last paragraph, so passing means that all four were
  // blended inside the page.
  EXPECT_LE(row, page.Bitmap.Height);
  const std::filesystem::path out = std::filesystem::path(VELK_DRAW_TEST_OUTPUT_DIR) / "wrapped_text.png";
  WritePng(out, page.Bitmap);
  std::printf("wrote %s\n", out.c_str());
}

// A drop-down box, a bordered box, a greyed copy and the built-in pictures on a light page,
// drawn three times larger so that single pixels can be judged.
TEST_F(RealFontPictureTest, WidgetPrimitives) {
  PoolBitmap page(90, 260, 0xFFF4F4F4);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = UiPixel(UI_COLOUR_BLACK), clear = UiPixel(UI_COLOUR_CLEAR_WHITE);
  UI_TEXT label = {};
  label.Text = const_cast<CHAR16*>(u"Enabled");
  ASSERT_EQ(UiRenderText(&label, &black, &clear, nullptr, FALSE, UI_TEXT_FACTOR), EFI_SUCCESS);

  // Two rows more than the label, which goes in at row 1 and so leaves one row free above and
  // below.
  PoolBitmap drop(label.Image.Height + 2, 110);
  // The order matters from here: the base is drawn over the box, and the label and arrow are
  // blended over both.
  ASSERT_EQ(UiDrawBox(&drop.Bitmap, TRUE, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(UiDrawBoxBase(&drop.Bitmap), EFI_SUCCESS);
  UiBlendBitmap(&drop.Bitmap, &label.Image, 1, 1);
  UiBlendBitmap(&drop.Bitmap, &mDropArrowImage, 2, drop.Bitmap.Width - 14);
  UiBlendBitmap(&page.Bitmap, &drop.Bitmap, 8, 8);

  // The extra 8 rows and 12 columns become a margin of 4 rows and 6 columns on each side of the
  // label placed at (4, 6).
  PoolBitmap box(label.Image.Height + 8, label.Image.Width + 12);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL inner = UiPixel(UI_COLOUR_WHITE), border = UiPixel(UI_COLOUR_OUTLINE_GREY);
  ASSERT_EQ(UiDrawBox(&box.Bitmap, FALSE, &inner, &border), EFI_SUCCESS);
  UiBlendBitmap(&box.Bitmap, &label.Image, 4, 6);
  UiBlendBitmap(&page.Bitmap, &box.Bitmap, 8, 130);
  UI_BITMAP greyed = {};
  ASSERT_EQ(UiMakeGreyed(&box.Bitmap, &greyed), EFI_SUCCESS);
  UiBlendBitmap(&page.Bitmap, &greyed, 40, 130);
  // The page already holds the blended pixels, so the greyed copy can go before the page is
  // written.
  UiFreeBitmap(&greyed);

  UiBlendBitmap(&page.Bitmap, &mPointerImage, 40, 20);
  UiBlendBitmap(&page.Bitmap, &mBalloonTailImage, 40, 50);
  UiBlendBitmap(&page.Bitmap, &mMarkBlackImage, 40, 80);
  UiBlendBitmap(&page.Bitmap, &mMarkBlueImage, 40, 90);
  label.Text = nullptr;
  UiResetText(&label);
  WritePng(std::filesystem::path(VELK_DRAW_TEST_OUTPUT_DIR) / "widget_primitives.png", page.Bitmap, 3);
}

// Looks up each UTF-16 unit directly, without drawing, so the font has to be loaded first. The
// failure message gives the missing character in hex.
TEST_F(RealFontPictureTest, EverySampleCharacterHasAGlyph) {
  ASSERT_EQ(UiLoadFont(), EFI_SUCCESS);
  for (const CHAR16* text : {u"Désactivez-le", u"Отключайте её", u"信頼できる鍵で署名、。", u"ABC xyz 0123"})
    for (const CHAR16* c = text; *c != 0; ++c) EXPECT_NE(UiFindGlyph(*c), nullptr) << std::hex << int(*c);
}

}  // namespace
}  // namespace drawtest
