// Anti-aliased text: each output pixel covers a Factor x Factor block of the one-bit
// raster and takes the colour between background and foreground that matches the number
// of set bits in the block.
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/text_raster.h"

namespace {

constexpr UINT32 kMaxFactor = 8;
// A block of 8 x 8 raster pixels has 0 to 64 set bits, hence 65 entries at most.
constexpr UINT32 kMaxPalette = kMaxFactor * kMaxFactor + 1;

constexpr bool IsFactor(UINT32 factor) { return factor == 1 || factor == 2 || factor == 4 || factor == 8; }

struct BitCounts {
  UINT8 Of[256];
};
// A value's count is its lowest bit plus the count of the value shifted right, which is smaller
// and already filled in: 6 (110b) gives 0 + Of[3] = 2.
constexpr BitCounts MakeBitCounts() {
  BitCounts counts{};
  for (UINT32 v = 0; v < 256; ++v) counts.Of[v] = static_cast<UINT8>((v & 1) + counts.Of[v >> 1]);
  return counts;
}
constexpr BitCounts kBitCounts = MakeBitCounts();

// Entry i of Factor^2 + 1: every byte is (foreground * i + background * (Factor^2 - i)) / Factor^2.
VOID BuildPalette(UINT32 foreground, UINT32 background, UINT32 factor, UINT32* palette) {
  const UINT32 steps = factor * factor;
  for (UINT32 i = 0; i <= steps; ++i) {
    UINT32 colour = 0;
    for (UINT32 shift = 0; shift < 32; shift += 8) {
      const UINT32 f = (foreground >> shift) & 0xFF;
      const UINT32 b = (background >> shift) & 0xFF;
      // The division rounds down: with Factor 4, f = 255, b = 0 and i = 8 the byte is 255 * 8 / 16
      // = 127. Entry 0 is exactly the background and the last entry exactly the foreground.
      colour |= ((f * i + b * (steps - i)) / steps) << shift;
    }
    palette[i] = colour;
  }
}

// Adds the set bits of every Factor-wide block of one raster row to counts (one entry per
// output column); blocks never straddle a byte.
template <UINT32 Factor> VOID CountRow(const UINT8* row, UINTN rowBytes, UINT8* counts) {
  constexpr UINT32 kBlocksPerByte = 8 / Factor;
  constexpr UINT32 kMask = (1u << Factor) - 1;
  for (UINTN k = 0; k < rowBytes; ++k) {
    const UINT32 byte = row[k];
    if (byte == 0) continue;
    UINT8* blocks = counts + k * kBlocksPerByte;
    // The leftmost block sits in the high bits. With Factor 4 and byte 0xB1, j = 0 shifts by 4 and
    // adds the 3 bits of 0xB, j = 1 shifts by 0 and adds 1. A full 8 x 8 block adds up to 64, so a
    // UINT8 is enough.
    for (UINT32 j = 0; j < kBlocksPerByte; ++j) blocks[j] += kBitCounts.Of[(byte >> (8 - Factor * (j + 1))) & kMask];
  }
}

using RowCounter = VOID (*)(const UINT8* row, UINTN rowBytes, UINT8* counts);

// Expects a factor that IsFactor accepted, since everything but 1, 2 and 4 gets the 8-wide
// counter.
RowCounter CounterFor(UINT32 factor) {
  switch (factor) {
    case 1: return CountRow<1>;
    case 2: return CountRow<2>;
    case 4: return CountRow<4>;
    default: return CountRow<8>;
  }
}

}  // namespace

EFI_STATUS UiReduceRaster(const UI_RASTER* Raster, UINT32 Foreground, UINT32 Background, UINT32 Factor,
                          UI_BITMAP* Image) {
  if (Raster == nullptr || Image == nullptr || !IsFactor(Factor)) return EFI_INVALID_PARAMETER;
  const UINT32 height = UiReducedSize(Raster->Height, Factor);
  const UINT32 width = UiReducedSize(Raster->Width, Factor);
  if (Image->Pixels == nullptr || Image->Height != height || Image->Width != width) {
    UiFreeBitmap(Image);
    const EFI_STATUS status = UiAllocateBitmap(Image, height, width);
    if (EFI_ERROR(status)) return status;
  }
  if (Image->Pixels == nullptr) return EFI_SUCCESS;

  // One count per output column, padded to whole raster bytes.
  const UINTN rowBytes = (Raster->Width + 7) / 8;
  // The padding is needed because CountRow writes 8 / Factor entries for each nonzero byte: a
  // width of 10 with Factor 4 has 2 bytes and 4 counts, though the image has only 3 columns.
  PoolPtr<UINT8> counts(static_cast<UINT8*>(AllocatePool(rowBytes * (8 / Factor))));
  if (!counts) {
    UiFreeBitmap(Image);
    return EFI_OUT_OF_RESOURCES;
  }
  UINT32 palette[kMaxPalette];
  BuildPalette(Foreground, Background, Factor, palette);
  const RowCounter countRow = CounterFor(Factor);
  UI_PIXEL_WORD* out = UiPixelWords(Image);
  for (UINT32 y = 0; y < height; ++y) {
    SetMem(counts.Get(), rowBytes * (8 / Factor), 0);
    const UINT32 firstRow = y * Factor;
    // The last output row may cover fewer raster rows: height 18 with Factor 4 gives 5 rows, the
    // fifth with 18 - 16 = 2. The palette still divides by Factor^2, so the absent rows count as
    // background.
    const UINT32 rows = velk::min(Factor, Raster->Height - firstRow);
    for (UINT32 r = 0; r < rows; ++r) countRow(Raster->Bits + (firstRow + r) * rowBytes, rowBytes, counts.Get());
    UI_PIXEL_WORD* line = out + static_cast<UINTN>(y) * width;
    for (UINT32 x = 0; x < width; ++x) line[x] = palette[counts[x]];
  }
  return EFI_SUCCESS;
}

EFI_STATUS UiRenderText(UI_TEXT* Text, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Foreground,
                        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Background, const UI_FRAME* Frame, BOOLEAN Framed,
                        UINT32 Factor) {
  if (Text == nullptr || Foreground == nullptr || Background == nullptr || !IsFactor(Factor)) return EFI_INVALID_PARAMETER;
  // A text of width 0 has no raster either, but its RasterHeight is the line height, so it is not
  // rasterised again on each call.
  if (Text->Raster == nullptr && Text->RasterHeight == 0) {
    const EFI_STATUS status = UiRasterizeText(Text);
    if (EFI_ERROR(status)) return status;
  }
  const UI_RASTER raster = {Text->Raster, Text->RasterHeight, Text->RasterWidth};
  EFI_STATUS status = UiReduceRaster(&raster, UiPixelValue(*Foreground), UiPixelValue(*Background), Factor, &Text->Image);
  if (EFI_ERROR(status) || Frame == nullptr) return status;

  UI_BITMAP framed;
  status = UiFrameBitmap(&framed, &Text->Image, Frame, Framed);
  // The framed result has its own pixels, so the plain image goes whether or not framing worked.
  UiFreeBitmap(&Text->Image);
  if (EFI_ERROR(status)) return status;
  Text->Image = framed;
  return EFI_SUCCESS;
}
