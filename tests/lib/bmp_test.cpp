/*
 * Builds small BMP files in memory and checks their conversion to graphics output pixels, the
 * refusal of malformed ones, and the rule for buffers supplied by the caller. Files come from a
 * layout description, and a helper converts them, repacks the pixels for comparison and frees the
 * result. Each test creates the fake firmware before converting, then asks it at the end whether
 * any allocation is left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/bmp.h"
#include "lib/pool.h"
#include "tests/lib/fake_firmware.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct BmpLayout {
  UINT32 width;
  INT32 height;
  UINT16 bpp;
  Bytes palette;  // BGRA quads
  Bytes pixels;   // rows as stored, padded to 4 bytes
  UINT32 colors = 0;
  UINT32 compression = 0;
};

// Writes header, palette and pixels back to back. Offset and file size follow from the bytes
// really supplied, while dimensions, depth and colour count are copied unchecked, so a layout can
// contradict its own pixel data.
Bytes Bmp(const BmpLayout& layout) {
  BMP_IMAGE_HEADER h{};
  h.CharB = 'B';
  h.CharM = 'M';
  h.ImageOffset = static_cast<UINT32>(sizeof(h) + layout.palette.size());
  h.Size = static_cast<UINT32>(h.ImageOffset + layout.pixels.size());
  h.HeaderSize = 40;
  h.PixelWidth = layout.width;
  h.PixelHeight = layout.height;
  h.Planes = 1;
  h.BitPerPixel = layout.bpp;
  h.CompressionType = layout.compression;
  h.NumberOfColors = layout.colors;
  Bytes file(sizeof(h));
  std::memcpy(file.data(), &h, sizeof(h));
  for (uint8_t b : layout.palette) file.push_back(b);
  for (uint8_t b : layout.pixels) file.push_back(b);
  return file;
}

// Pixels as 0xRRGGBB, top row first.
std::vector<UINT32> Convert(const Bytes& file, EFI_STATUS expected = EFI_SUCCESS) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* blt = nullptr;
  // A null pointer with size 0 makes the converter allocate the buffer, which is freed below.
  // Height comes before width in the argument list.
  UINTN size = 0, height = 0, width = 0;
  EXPECT_EQ(TranslateBmpToGopBlt(file.data(), file.size(), &blt, &size, &height, &width), expected);
  std::vector<UINT32> result;
  if (blt == nullptr) return result;
  EXPECT_EQ(size, width * height * 4);
  for (UINTN i = 0; i < width * height; ++i)
    result.push_back((UINT32{blt[i].Red} << 16) | (UINT32{blt[i].Green} << 8) | blt[i].Blue);
  FreePool(blt);
  return result;
}

TEST(Bmp, ConvertsEveryDepth) {
  fake::Firmware firmware;
  // 24 bits, 2 x 2, bottom-up: rows padded from 6 to 8 bytes.
  const Bytes rgb = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,   // bottom: red, green
                     0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};  // top: blue, white
  // Stored bytes run blue, green, red, so 00 00 FF is red. The bottom row comes first in the file,
  // so blue and white lead the result.
  EXPECT_EQ(Convert(Bmp({2, 2, 24, {}, rgb})), (std::vector<UINT32>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
  // The same rows top-down.
  EXPECT_EQ(Convert(Bmp({2, -2, 24, {}, rgb})), (std::vector<UINT32>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  // 32 bits: the fourth byte is ignored.
  EXPECT_EQ(Convert(Bmp({1, 1, 32, {}, {0x10, 0x20, 0x30, 0x99}})), (std::vector<UINT32>{0x302010}));
  // 1 bit: the most significant bit is the leftmost pixel.
  const Bytes mono = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  // The bits 1, 0, 1 select white, black, white. The colour count stays 0, which stands for the
  // full palette of the depth, here two entries.
  EXPECT_EQ(Convert(Bmp({3, 1, 1, mono, {0b10100000, 0, 0, 0}})), (std::vector<UINT32>{0xFFFFFF, 0, 0xFFFFFF}));
  // 4 and 8 bits through a palette.
  const Bytes four = {1, 2, 3, 0, 4, 5, 6, 0};
  // The high half of 0x10 is the left pixel: index 1 gives bytes 4, 5, 6, or 0x060504, then index
  // 0 gives 0x030201.
  EXPECT_EQ(Convert(Bmp({2, 1, 4, four, {0x10, 0, 0, 0}, 2})), (std::vector<UINT32>{0x060504, 0x030201}));
  EXPECT_EQ(Convert(Bmp({1, 1, 8, four, {1, 0, 0, 0}, 2})), (std::vector<UINT32>{0x060504}));
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(Bmp, RefusesMalformedFiles) {
  fake::Firmware firmware;
  const Bytes pixel = {1, 2, 3, 0};
  Bytes badSignature = Bmp({1, 1, 24, {}, pixel});
  badSignature[0] = 'X';
  Bytes truncated = Bmp({2, 2, 24, {}, pixel});  // needs 16 bytes of pixels
  Bytes offsetPastEnd = Bmp({1, 1, 24, {}, pixel});
  const UINT32 hugeOffset = 0xFFFFFFF0;
  // The pixel offset field starts at byte 10 of the header.
  std::memcpy(offsetPastEnd.data() + 10, &hugeOffset, 4);
  struct Row {
    const char* what;
    Bytes file;
    EFI_STATUS status;
  };
  // Data that ends too early or lies outside the file is an invalid parameter; formats, dimensions
  // and palette indexes that cannot be converted are unsupported. The oversized image also lacks
  // its pixels, yet is expected to fail as unsupported, so its dimensions must be judged before
  // the data length.
  const Row rows[] = {
      {"header only in part", Bytes(20, 0), EFI_INVALID_PARAMETER},
      {"not a BMP", badSignature, EFI_UNSUPPORTED},
      {"compressed", Bmp({1, 1, 8, {0, 0, 0, 0}, pixel, 0, 1}), EFI_UNSUPPORTED},
      {"16 bits", Bmp({1, 1, 16, {}, pixel}), EFI_UNSUPPORTED},
      {"no pixels", Bmp({0, 1, 24, {}, pixel}), EFI_UNSUPPORTED},
      {"too large", Bmp({0x10000, 0x10000, 24, {}, pixel}), EFI_UNSUPPORTED},
      {"pixels cut short", truncated, EFI_INVALID_PARAMETER},
      {"pixel offset past the end", offsetPastEnd, EFI_INVALID_PARAMETER},
      {"index outside the palette", Bmp({1, 1, 8, {0, 0, 0, 0}, {5, 0, 0, 0}, 1}), EFI_UNSUPPORTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(Convert(row.file, row.status).empty());
  }
  // Refusals must not leak either, including the bad palette index, which only shows up in the
  // pixel data.
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(Bmp, CallerBufferTooSmallReportsTheSizeNeeded) {
  fake::Firmware firmware;
  const Bytes file = Bmp({2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}});
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixels[2];
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* blt = pixels;
  // One byte short of the 8 needed for two pixels. The failed call stores 8 in the size, which
  // lets the second call succeed with the same variables.
  UINTN size = sizeof(pixels) - 1, height = 0, width = 0;
  EXPECT_EQ(TranslateBmpToGopBlt(file.data(), file.size(), &blt, &size, &height, &width), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(pixels));
  EXPECT_EQ(TranslateBmpToGopBlt(file.data(), file.size(), &blt, &size, &height, &width), EFI_SUCCESS);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(pixels[1].Blue, 4);
  EXPECT_EQ(pixels[1].Red, 6);
  // The pixels went into the caller's array, so nothing is left to free.
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

}  // namespace
