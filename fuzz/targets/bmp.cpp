// BMP files as the firmware decodes them for logos and pictures: first asked for the size
// of the pixel buffer, then decoded into a buffer of that size.
// Input: the BMP file.
#include "fuzz/support/fuzz_platform.h"
#include "lib/bmp.h"
#include "lib/pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fuzz::FuzzPlatform platform;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* blt = nullptr;
  UINTN bltSize = 0, height = 0, width = 0;
  // Without a buffer the decoder allocates one; with one too small it asks for more.
  if (!EFI_ERROR(TranslateBmpToGopBlt(data, size, &blt, &bltSize, &height, &width))) FreePool(blt);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixel;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* small = &pixel;
  UINTN smallSize = sizeof(pixel);
  if (TranslateBmpToGopBlt(data, size, &small, &smallSize, &height, &width) == EFI_BUFFER_TOO_SMALL &&
      smallSize <= (64u << 20)) {
    std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(smallSize / sizeof(pixel) + 1);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer = pixels.data();
    TranslateBmpToGopBlt(data, size, &buffer, &smallSize, &height, &width);
  }
  return 0;
}
