// BMP file images to block-transfer pixels. Uncompressed BMPs of 1, 4, 8, 24 and 32 bits
// per pixel, bottom-up or top-down; every size and offset in the file is checked against
// the bytes given before anything is read.
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/graphics_pixel.h"

#pragma pack(push, 1)
struct BMP_COLOR_MAP {
  UINT8 Blue;
  UINT8 Green;
  UINT8 Red;
  UINT8 Reserved;
};

struct BMP_IMAGE_HEADER {
  CHAR8 CharB;
  CHAR8 CharM;
  UINT32 Size;
  UINT16 Reserved[2];
  UINT32 ImageOffset;
  UINT32 HeaderSize;  // of the information header that starts here (40 or more)
  UINT32 PixelWidth;
  INT32 PixelHeight;  // negative for a top-down image
  UINT16 Planes;
  UINT16 BitPerPixel;
  UINT32 CompressionType;
  UINT32 ImageSize;
  UINT32 XPixelsPerMeter;
  UINT32 YPixelsPerMeter;
  UINT32 NumberOfColors;
  UINT32 ImportantColors;
};
#pragma pack(pop)
static_assert(sizeof(BMP_IMAGE_HEADER) == 54);

// Converts the BMP to PixelWidth x PixelHeight pixels, top row first (Reserved = 0).
// *GopBlt NULL: a pool buffer is allocated and its size stored in *GopBltSize. Otherwise
// *GopBlt is filled when *GopBltSize is large enough, else *GopBltSize receives the size
// needed and EFI_BUFFER_TOO_SMALL is returned.
// EFI_INVALID_PARAMETER: NULL arguments, or a file shorter than its header or its pixels.
// EFI_UNSUPPORTED: not a BMP, compressed, an unknown depth, an empty or oversized image,
// or a palette index outside the palette.
EFI_STATUS TranslateBmpToGopBlt(const VOID* BmpImage, UINTN BmpImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** GopBlt,
                                UINTN* GopBltSize, UINTN* PixelHeight, UINTN* PixelWidth);
