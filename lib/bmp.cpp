/*
 * Turns an uncompressed BMP held in memory into an array of block-transfer pixels. ReadLayout
 * checks the headers against the file size and reduces them to a Layout, whose pointers lead into
 * the caller's file bytes. Convert then relies on those checks and walks the rows without testing
 * the file size again, so ReadLayout must succeed first. TranslateBmpToGopBlt joins the two and
 * settles who owns the output buffer.
 */
#include "lib/bmp.h"

#include "lib/pool.h"

namespace {

constexpr UINTN kFileHeaderSize = 14;
constexpr UINTN kInfoHeaderSize = 40;
constexpr UINT64 kMaxPixels = 1ull << 28;  // 16384 x 16384

// Valid only while the file buffer is, since pixels and palette point into it. Sizes are 64-bit so
// that the products formed from them do not wrap.
struct Layout {
  UINT64 width;
  UINT64 height;
  bool topDown;
  UINT32 bitsPerPixel;
  UINT64 rowSize;
  const UINT8* pixels;
  const BMP_COLOR_MAP* palette;  // unaligned access through CopyMem
  UINT64 paletteCount;
};

EFI_STATUS ReadLayout(const UINT8* file, UINTN fileSize, Layout* layout) {
  if (fileSize < sizeof(BMP_IMAGE_HEADER)) return EFI_INVALID_PARAMETER;
  BMP_IMAGE_HEADER header;
  CopyMem(&header, file, sizeof(header));
  if (header.CharB != 'B' || header.CharM != 'M') return EFI_UNSUPPORTED;
  if (header.CompressionType != 0 || header.HeaderSize < kInfoHeaderSize) return EFI_UNSUPPORTED;
  const UINT32 bpp = header.BitPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return EFI_UNSUPPORTED;
  layout->width = header.PixelWidth;
  layout->topDown = header.PixelHeight < 0;
  // Negated in 64 bits because the lowest INT32, -2147483648, has no positive counterpart in 32
  // bits.
  layout->height = layout->topDown ? static_cast<UINT64>(-static_cast<INT64>(header.PixelHeight))
                                   : static_cast<UINT64>(header.PixelHeight);
  if (layout->width == 0 || layout->height == 0 || layout->width * layout->height > kMaxPixels)
    return EFI_UNSUPPORTED;  // widths and heights are below 2^32, so the product cannot overflow
  layout->bitsPerPixel = bpp;
  // Rows are padded to a multiple of 4 bytes. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
  // = 3 words, so 12 bytes for 9 bytes of colour.
  layout->rowSize = (layout->width * bpp + 31) / 32 * 4;

  // HeaderSize counts from byte 14 of the file. It is widened before the addition, so a huge value
  // cannot wrap to a small offset.
  const UINT64 paletteStart = kFileHeaderSize + static_cast<UINT64>(header.HeaderSize);
  // These bounds keep both later subtractions from wrapping: fileSize - ImageOffset and
  // ImageOffset - paletteStart.
  if (header.ImageOffset < paletteStart || header.ImageOffset > fileSize) return EFI_INVALID_PARAMETER;
  if (layout->rowSize * layout->height > fileSize - header.ImageOffset) return EFI_INVALID_PARAMETER;
  layout->pixels = file + header.ImageOffset;

  layout->palette = nullptr;
  layout->paletteCount = 0;
  if (bpp <= 8) {
    const UINT64 full = 1ull << bpp;
    // Zero or too large a count means the full palette, 2 to the power of bpp: 16 entries at 4
    // bits per pixel.
    layout->paletteCount = (header.NumberOfColors == 0 || header.NumberOfColors > full) ? full : header.NumberOfColors;
    // The palette lies between the headers and the pixels; a short file may hold fewer entries.
    const UINT64 room = (header.ImageOffset - paletteStart) / sizeof(BMP_COLOR_MAP);
    if (room < layout->paletteCount) layout->paletteCount = room;
    layout->palette = reinterpret_cast<const BMP_COLOR_MAP*>(file + paletteStart);
  }
  return EFI_SUCCESS;
}

// Stops at the first index outside the palette, by which time the earlier pixels of out are
// already written.
bool Convert(const Layout& layout, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* out) {
  for (UINT64 y = 0; y < layout.height; ++y) {
    // Output is always top row first. For a bottom-up image of height 3, output row 0 comes from
    // stored row 2.
    const UINT8* row = layout.pixels + (layout.topDown ? y : layout.height - 1 - y) * layout.rowSize;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* target = out + y * layout.width;
    for (UINT64 x = 0; x < layout.width; ++x) {
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL& pixel = target[x];
      pixel.Reserved = 0;
      if (layout.bitsPerPixel >= 24) {
        // At 32 bits per pixel the step is 4 bytes, but the fourth byte is ignored.
        const UINT8* p = row + x * (layout.bitsPerPixel / 8);
        pixel.Blue = p[0];
        pixel.Green = p[1];
        pixel.Red = p[2];
        continue;
      }
      const UINT64 bit = x * layout.bitsPerPixel;
      // The leftmost pixel sits in the highest bits of a byte. At 4 bits per pixel, x = 3 gives
      // bit 12, so byte 1 and shift 8 - 4 - 4 = 0, the low half.
      const UINT32 shift = 8 - layout.bitsPerPixel - static_cast<UINT32>(bit % 8);
      const UINT32 index = (row[bit / 8] >> shift) & ((1u << layout.bitsPerPixel) - 1);
      if (index >= layout.paletteCount) return false;
      BMP_COLOR_MAP color;
      CopyMem(&color, &layout.palette[index], sizeof(color));
      pixel.Blue = color.Blue;
      pixel.Green = color.Green;
      pixel.Red = color.Red;
    }
  }
  return true;
}

}  // namespace

// The dimensions are set only on success. When EFI_UNSUPPORTED comes from a bad palette index, a
// buffer supplied by the caller may already be partly overwritten.
EFI_STATUS TranslateBmpToGopBlt(const VOID* BmpImage, UINTN BmpImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** GopBlt,
                                UINTN* GopBltSize, UINTN* PixelHeight, UINTN* PixelWidth) {
  if (BmpImage == nullptr || GopBlt == nullptr || GopBltSize == nullptr || PixelHeight == nullptr ||
      PixelWidth == nullptr)
    return EFI_INVALID_PARAMETER;
  Layout layout;
  const EFI_STATUS status = ReadLayout(static_cast<const UINT8*>(BmpImage), BmpImageSize, &layout);
  if (EFI_ERROR(status)) return status;

  const UINTN needed = layout.width * layout.height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* target = *GopBlt;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> allocated;
  if (target == nullptr) {
    allocated.Reset(static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(AllocatePool(needed)));
    if (!allocated) return EFI_OUT_OF_RESOURCES;
    target = allocated.Get();
  } else if (*GopBltSize < needed) {
    *GopBltSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!Convert(layout, target)) return EFI_UNSUPPORTED;
  // Handed over only after Convert has succeeded, so *GopBlt is still NULL when a conversion
  // fails.
  if (allocated) *GopBlt = allocated.Release();
  *GopBltSize = needed;
  *PixelWidth = layout.width;
  *PixelHeight = layout.height;
  return EFI_SUCCESS;
}
