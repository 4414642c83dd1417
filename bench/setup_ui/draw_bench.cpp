// Full-screen blend (direct rule on a picture and on random alpha, lookup table), full-screen copy, a 40-character line
// and a 400-character wrapped paragraph. Every case sets the bytes it produces, and a
// memcpy of the same number of bytes runs beside it, so the reported rates compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/references.h"
#include "fake_firmware.h"
#include "setup_ui/draw/blend_table.h"
#include "setup_ui/draw/text.h"

namespace {

constexpr UINT32 kScreenWidth = 1024;
constexpr UINT32 kScreenHeight = 768;
// The cast comes first so that the whole product is computed in size_t. At 4 bytes a pixel it is
// 1024 * 768 * 4 = 3,145,728 bytes.
constexpr size_t kScreenBytes = size_t{kScreenWidth} * kScreenHeight * 4;

enum class Content { Opaque, Picture, RandomAlpha };

// A full-screen bitmap of random colours. Picture: what the UI composes, clear around
// opaque panels and discs with anti-aliased edges, a translucent shadow band and a strip
// whose alpha runs from 0 to 255. RandomAlpha: every pixel clear, opaque or translucent at
// random, the worst case for the blend.
struct Screen {
  std::vector<UINT32> pixels;
  UI_BITMAP bitmap;
  // The generator starts from the given seed, so a seed and content pair gives the same pixels on
  // every run. For Picture the alpha is cleared here first, and DrawPicture then raises it only
  // where a shape lies.
  Screen(UINT32 seed, Content content) : pixels(size_t{kScreenWidth} * kScreenHeight) {
    std::mt19937 random(seed);
    for (UINT32& p : pixels) {
      p = random();
      if (content == Content::Opaque) p |= 0xFF000000u;
      if (content == Content::Picture) p &= 0x00FFFFFFu;
      if (content == Content::RandomAlpha) {
        // Kinds 0, 1 and 2 are about equally frequent. Kind 2 takes 1 + (0..253), that is alpha 1
        // to 254, so a translucent pixel can't turn out clear or opaque and blur the mix.
        const UINT32 kind = random() % 3;
        p = (p & 0x00FFFFFF) | (kind == 0 ? 0u : kind == 1 ? 0xFF000000u : (1 + random() % 254) << 24);
      }
    }
    if (content == Content::Picture) DrawPicture(random);
    // The bitmap borrows the vector's storage, so it holds only while pixels is neither resized
    // nor destroyed. Height comes before width in the initialiser.
    bitmap = {reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels.data()), kScreenHeight, kScreenWidth};
  }

 private:
  // Replaces the top byte and keeps the random colour. Alpha must be at most 255, and x and y must
  // lie on the screen, since nothing is checked here.
  void SetAlpha(UINT32 x, UINT32 y, UINT32 alpha) {
    UINT32& p = pixels[size_t{y} * kScreenWidth + x];
    p = (p & 0x00FFFFFF) | (alpha << 24);
  }
  // The end coordinates are exclusive: columns x0 to x1 - 1 and rows y0 to y1 - 1.
  void Fill(UINT32 x0, UINT32 y0, UINT32 x1, UINT32 y1, UINT32 alpha) {
    for (UINT32 y = y0; y < y1; ++y)
      for (UINT32 x = x0; x < x1; ++x) SetAlpha(x, y, alpha);
  }
  // Shapes set alpha rather than combine it, so a later one replaces what an earlier one left. A
  // disc whose soft edge crosses a panel therefore makes those panel pixels translucent.
  void DrawPicture(std::mt19937& random) {
    Fill(100, 100, 500, 400, 255);
    Fill(600, 450, 950, 700, 255);
    // The band covers rows 400 to 409, directly below the first panel, whose last row is 399, and
    // is shifted 4 pixels to the right.
    Fill(104, 400, 504, 410, 0x80);
    // Columns 0 to 1023 divided by 4 give every alpha from 0 to 255, each for 4 neighbouring
    // pixels.
    for (UINT32 y = 20; y < 80; ++y)
      for (UINT32 x = 0; x < kScreenWidth; ++x) SetAlpha(x, y, x / 4);
    for (int disc = 0; disc < 40; ++disc) {
      // The radius is 10 to 49. A centre can lie close to a screen edge, so the loops below clamp
      // the disc's box to the screen; the margin of 2 leaves room for the soft edge outside the
      // radius.
      const int cx = random() % kScreenWidth, cy = random() % kScreenHeight, radius = 10 + random() % 40;
      for (int y = std::max(0, cy - radius - 2); y < std::min<int>(kScreenHeight, cy + radius + 2); ++y)
        for (int x = std::max(0, cx - radius - 2); x < std::min<int>(kScreenWidth, cx + radius + 2); ++x) {
          // Signed distance from the circle, negative inside. Alpha falls in a straight line over
          // the two pixels around it: -1 gives 255, 0 gives 127 (127.5 truncated), and from 1
          // outwards the pixel keeps its alpha.
          const double edge = std::hypot(x - cx, y - cy) - radius;
          if (edge < -1) SetAlpha(x, y, 255);
          else if (edge < 1) SetAlpha(x, y, static_cast<UINT32>((1 - edge) / 2 * 255));
        }
    }
  }
};

void BM_MemcpyFullScreen(benchmark::State& state) { bench::MemcpyBytes(state, kScreenBytes); }

// The destination isn't restored between iterations: each blend works on the result of the one
// before. Building the two screens stays outside the timed loop.
void Blend(benchmark::State& state, Content content) {
  Screen destination(1, Content::Opaque), source(2, content);
  for (auto _ : state) {
    UiBlendBitmap(&destination.bitmap, &source.bitmap, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}

void BM_BlendFullScreen(benchmark::State& state) { Blend(state, Content::Picture); }

void BM_BlendFullScreenRandomAlpha(benchmark::State& state) { Blend(state, Content::RandomAlpha); }

// Uses the same seeds and content as BM_BlendFullScreen, so the two differ only in the blending
// method. The table is fetched before the loop and its cost isn't timed.
void BM_BlendFullScreenByTable(benchmark::State& state) {
  drawtest::InstallFakeFirmware();
  const UINT8* table = UiGetBlendTable();
  Screen destination(1, Content::Opaque), source(2, Content::Picture);
  for (auto _ : state) {
    // One call handles one row. Both bitmaps are stored without padding, so row r starts at word r
    // * kScreenWidth.
    for (UINT32 row = 0; row < kScreenHeight; ++row)
      UiBlendRowByTable(table, UiPixelWords(&destination.bitmap) + row * kScreenWidth,
                        UiPixelWords(&source.bitmap) + row * kScreenWidth, kScreenWidth);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}

void BM_CopyFullScreen(benchmark::State& state) {
  Screen destination(1, Content::Opaque), source(2, Content::Picture);
  for (auto _ : state) {
    UiCopyBitmap(&destination.bitmap, &source.bitmap, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kScreenBytes));
}

// A font of the packed font's proportions: rasters of 64 rows (16 pixels of text), glyphs
// of about 36 x 48 bits with a mix of set bits.
void InstallBenchFont() {
  drawtest::InstallFakeFirmware();
  drawtest::TestFont font(40, 64, -4, 0);
  std::mt19937 random(7);
  // Covers the printable ASCII characters 0x21 to 0x7E; the space is recorded separately after the
  // loop. SampleText must stay within these codes to find its glyphs in this font.
  for (CHAR16 code = 0x21; code < 0x7F; ++code) {
    const UINT8 width = static_cast<UINT8>(24 + random() % 16);
    const BITMAP_FONT_GLYPH glyph = {code, static_cast<UINT8>(width + 4), width, 48, 2, 8};
    // Each of the 48 rows is padded to whole bytes. Widths run from 24 to 39, so a width of 24
    // takes 3 bytes a row and 144 in all, while 39 takes 5 and 240.
    std::vector<UINT8> bits(48 * ((width + 7) / 8));
    for (UINT8& b : bits) b = static_cast<UINT8>(random());
    font.Record(glyph, bits);
  }
  // The space has no bits to draw, hence the zero sizes and the empty raster.
  font.Record({u' ', 20, 0, 0, 0, 0}, {});
  font.Install();
}

// Appends whole sentences of 76 characters until the length is reached, then cuts. For 400
// characters that is six sentences, 456 characters, cut to 400.
std::u16string SampleText(size_t length) {
  const std::u16string words = u"The quick brown fox jumps over the lazy dog while the setup screen redraws. ";
  std::u16string text;
  while (text.size() < length) text += words;
  text.resize(length);
  return text;
}

const EFI_GRAPHICS_OUTPUT_BLT_PIXEL kForeground = UiPixel(0xFF000000);
const EFI_GRAPHICS_OUTPUT_BLT_PIXEL kBackground = UiPixel(0x00FFFFFF);

size_t ImageBytes(const UI_TEXT& text) { return size_t{text.Image.Height} * text.Image.Width * 4; }

void BM_RenderLine40(benchmark::State& state) {
  InstallBenchFont();
  std::u16string line = SampleText(40);
  UI_TEXT text = {};
  // The text points into the string's buffer, so the string must outlive it and stay unchanged.
  text.Text = line.data();
  size_t bytes = 0;
  for (auto _ : state) {
    UiResetText(&text);  // rasterise and reduce every time, as a changed text does
    if (UiRenderText(&text, &kForeground, &kBackground, nullptr, FALSE, UI_TEXT_FACTOR) != EFI_SUCCESS)
      state.SkipWithError("render failed");
    // The image size is known only after rendering. The input is the same each time, so the last
    // value stands for all iterations in the rate below.
    bytes = ImageBytes(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["image_bytes"] = static_cast<double>(bytes);
  UiResetText(&text);
  drawtest::RemoveFont();
}

void BM_WrapParagraph400(benchmark::State& state) {
  InstallBenchFont();
  std::u16string paragraph = SampleText(400);
  UI_TEXT text = {};
  text.Text = paragraph.data();
  size_t bytes = 0;
  for (auto _ : state) {
    if (UiWrapText(&text, &kForeground, &kBackground, 754, 20) != EFI_SUCCESS) state.SkipWithError("wrap failed");
    bytes = ImageBytes(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["image_bytes"] = static_cast<double>(bytes);
  UiResetText(&text);
  drawtest::RemoveFont();
}

// memcpy of the bytes that the text cases produce.
void BM_MemcpyLine40(benchmark::State& state) {
  InstallBenchFont();
  std::u16string line = SampleText(40);
  UI_TEXT text = {};
  text.Text = line.data();
  UiRenderText(&text, &kForeground, &kBackground, nullptr, FALSE, UI_TEXT_FACTOR);
  const size_t bytes = ImageBytes(text);
  UiResetText(&text);
  drawtest::RemoveFont();
  bench::MemcpyBytes(state, bytes);
}

void BM_MemcpyParagraph400(benchmark::State& state) {
  InstallBenchFont();
  std::u16string paragraph = SampleText(400);
  UI_TEXT text = {};
  text.Text = paragraph.data();
  UiWrapText(&text, &kForeground, &kBackground, 754, 20);
  const size_t bytes = ImageBytes(text);
  UiResetText(&text);
  drawtest::RemoveFont();
  bench::MemcpyBytes(state, bytes);
}

}  // namespace

BENCHMARK(BM_MemcpyFullScreen);
BENCHMARK(BM_BlendFullScreen);
BENCHMARK(BM_BlendFullScreenRandomAlpha);
BENCHMARK(BM_BlendFullScreenByTable);
BENCHMARK(BM_CopyFullScreen);
BENCHMARK(BM_MemcpyLine40);
BENCHMARK(BM_RenderLine40);
BENCHMARK(BM_MemcpyParagraph400);
BENCHMARK(BM_WrapParagraph400);
