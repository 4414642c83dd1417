/*
 * Draws an image, clipped at the right and bottom edges, onto a caller's bitmap, a newly allocated
 * bitmap or the screen. DrawImage settles transparency and the kind of target from the flags and
 * `*blt`. Compose does the pixel copying in all three cases; for the screen, DrawToScreen lets it
 * work on a temporary buffer that is then sent out with Blt.
 */
#include "platform/host/hii/image_drawing.h"

#include <algorithm>
#include <vector>

#include "uefi/protocol/graphics_output.h"
#include "uefi/uefi.h"

namespace host::hii {
namespace {

bool IsOff(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p) { return p.Blue == 0 && p.Green == 0 && p.Red == 0 && p.Reserved == 0; }

// Copies the part of `image` that falls inside a target of targetWidth x targetHeight
// pixels at (x, y); transparent drawing leaves the target where the image is off.
void Compose(const EFI_IMAGE_INPUT& image, bool transparent, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* target,
             UINTN targetWidth, UINTN targetHeight, UINTN x, UINTN y) {
  // Leaving here keeps the unsigned subtractions below from wrapping. An image 10 pixels wide at x
  // = 95 of a target 100 wide keeps 5 columns.
  if (x >= targetWidth || y >= targetHeight) return;
  const UINTN width = std::min<UINTN>(image.Width, targetWidth - x);
  const UINTN height = std::min<UINTN>(image.Height, targetHeight - y);
  for (UINTN row = 0; row < height; ++row) {
    for (UINTN column = 0; column < width; ++column) {
      // Source rows are image.Width apart even when clipping makes `width` smaller.
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& pixel = image.Bitmap[row * image.Width + column];
      if (transparent && IsOff(pixel)) continue;
      target[(y + row) * targetWidth + x + column] = pixel;
    }
  }
}

EFI_STATUS DrawToScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL* screen, const EFI_IMAGE_INPUT& image, bool transparent, UINTN x,
                        UINTN y) {
  if (screen == nullptr || screen->Mode == nullptr || screen->Mode->Info == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN screenWidth = screen->Mode->Info->HorizontalResolution;
  const UINTN screenHeight = screen->Mode->Info->VerticalResolution;
  // An image wholly off the screen counts as drawn, without a Blt call.
  if (x >= screenWidth || y >= screenHeight) return EFI_SUCCESS;
  const UINTN width = std::min<UINTN>(image.Width, screenWidth - x);
  const UINTN height = std::min<UINTN>(image.Height, screenHeight - y);
  if (width == 0 || height == 0) return EFI_SUCCESS;
  // Work on the covered rectangle only: read it (for transparency), draw, write it back.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> area(width * height);
  // An opaque image overwrites every pixel of the area, so only transparent drawing needs the
  // screen's present contents.
  if (transparent) {
    const EFI_STATUS status =
        screen->Blt(screen, area.data(), EfiBltVideoToBltBuffer, x, y, 0, 0, width, height, 0);
    if (EFI_ERROR(status)) return status;
  }
  // The area's first pixel already stands for screen position (x, y), so the image goes to its
  // origin.
  Compose(image, transparent, area.data(), width, height, 0, 0);
  return screen->Blt(screen, area.data(), EfiBltBufferToVideo, 0, 0, x, y, width, height, 0);
}

}  // namespace

EFI_STATUS DrawImage(EFI_BOOT_SERVICES* bs, EFI_HII_DRAW_FLAGS flags, const EFI_IMAGE_INPUT& image,
                     EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y) {
  if (blt == nullptr || (image.Bitmap == nullptr && image.Width > 0 && image.Height > 0)) return EFI_INVALID_PARAMETER;
  // The masked bits hold one mode: forced transparent, forced opaque, or default, which follows
  // the image's own flag.
  const EFI_HII_DRAW_FLAGS mode = flags & EFI_HII_DRAW_FLAG_TRANSPARENT;
  const bool transparent = mode == EFI_HII_DRAW_FLAG_FORCE_TRANS ||
                           (mode == EFI_HII_DRAW_FLAG_DEFAULT && (image.Flags & EFI_IMAGE_TRANSPARENT) != 0);
  const bool toScreen = (flags & EFI_HII_DIRECT_TO_SCREEN_DRAW) != 0;
  if (*blt != nullptr) {
    EFI_IMAGE_OUTPUT& out = **blt;
    // Screen and Bitmap share a union, so the direct-to-screen flag must be tested before either
    // is used.
    if (toScreen) return DrawToScreen(out.Image.Screen, image, transparent, x, y);
    if (out.Image.Bitmap == nullptr && out.Width > 0 && out.Height > 0) return EFI_INVALID_PARAMETER;
    Compose(image, transparent, out.Image.Bitmap, out.Width, out.Height, x, y);
    return EFI_SUCCESS;
  }
  if (toScreen) return EFI_INVALID_PARAMETER;  // no screen to draw on
  const UINTN width = x + image.Width;
  const UINTN height = y + image.Height;
  // The output keeps its size in UINT16 fields: x = 65530 with a width of 10 makes 65540 and is
  // refused.
  if (width > 0xFFFF || height > 0xFFFF) return EFI_INVALID_PARAMETER;
  const UINTN pixelBytes = width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  // The record and its pixels are separate pool buffers; the caller frees both.
  VOID* record = nullptr;
  VOID* pixels = nullptr;
  if (EFI_ERROR(bs->AllocatePool(EfiBootServicesData, sizeof(EFI_IMAGE_OUTPUT), &record))) return EFI_OUT_OF_RESOURCES;
  // An output without area succeeds with a null Bitmap and no second allocation.
  if (pixelBytes > 0 && EFI_ERROR(bs->AllocatePool(EfiBootServicesData, pixelBytes, &pixels))) {
    bs->FreePool(record);
    return EFI_OUT_OF_RESOURCES;
  }
  auto* out = static_cast<EFI_IMAGE_OUTPUT*>(record);
  out->Width = static_cast<UINT16>(width);
  out->Height = static_cast<UINT16>(height);
  out->Image.Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels);
  // The strips left of x and above y, and pixels that transparent drawing skips, are not written
  // by Compose and keep this zero.
  std::fill_n(static_cast<UINT8*>(pixels), pixelBytes, UINT8{0});
  Compose(image, transparent, out->Image.Bitmap, width, height, x, y);
  *blt = out;
  return EFI_SUCCESS;
}

}  // namespace host::hii
