/*
 * Fetches pictures by number from the image provider protocol and derives further bitmaps from
 * them by cutting, masking, lowering and stretching. A picture that could not be loaded is a
 * bitmap with null Pixels, and the functions that take a picture test for this first, so a missing
 * one leads to empty frames, no change or EFI_NOT_FOUND. Masking and lowering change the bitmap
 * they are given, while cutting and stretching leave their source alone.
 */
#include "setup_ui/core/screen_images.h"

#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "velk/setup_image_provider.h"

namespace {

constexpr UINT32 kOpaque = 0xFF000000;
constexpr UINT32 kMaskSourceImage = UiImageHelpIconAlpha;  // read only for its red channel

constinit ProtocolCache mImageProviderCache = {&SETUP_IMAGE_PROVIDER_PROTOCOL_GUID};

}  // namespace

UI_BITMAP UiLoadImage(UINT32 Number) {
  UI_BITMAP image = {};
  auto* provider = LocateCached<SETUP_IMAGE_PROVIDER_PROTOCOL>(mImageProviderCache);
  EFI_IMAGE_INPUT input = {};
  if (provider == nullptr || EFI_ERROR(provider->GetImage(Number, &input)) || input.Bitmap == nullptr) return image;
  image.Pixels = input.Bitmap;
  image.Height = input.Height;
  image.Width = input.Width;
  // The alpha byte is set in the provider's own pixels, as no copy is made here: 0x00102030
  // becomes 0xFF102030.
  if (Number != kMaskSourceImage) {
    UI_PIXEL_WORD* words = UiPixelWords(&image);
    for (UINTN i = 0, n = static_cast<UINTN>(image.Height) * image.Width; i < n; ++i) words[i] |= kOpaque;
  }
  return image;
}

VOID UiCutFrames(const UI_BITMAP* Strip, UI_BITMAP* Frames, UINT32 Count, BOOLEAN Vertical) {
  for (UINT32 i = 0; i < Count; ++i) Frames[i] = {};
  if (Strip == nullptr || Strip->Pixels == nullptr || Count == 0) return;
  // The division drops any remainder: a strip 100 rows high cut into 3 gives frames of 33 rows,
  // starting at rows 0, 33 and 66, and row 99 belongs to none.
  const UINT32 height = Vertical ? Strip->Height / Count : Strip->Height;
  const UINT32 width = Vertical ? Strip->Width : Strip->Width / Count;
  for (UINT32 i = 0; i < Count; ++i) {
    if (EFI_ERROR(UiAllocateBitmap(&Frames[i], height, width)) || Frames[i].Pixels == nullptr) continue;
    UiGrabRegion(&Frames[i], Strip, Vertical ? i * height : 0, Vertical ? 0 : i * width);
  }
}

VOID UiApplyAlphaMask(UI_BITMAP* Bitmap, const UI_BITMAP* Mask) {
  if (Bitmap == nullptr || Mask == nullptr || Bitmap->Pixels == nullptr || Mask->Pixels == nullptr ||
      Bitmap->Height != Mask->Height || Bitmap->Width != Mask->Width)
    return;
  for (UINTN i = 0, n = static_cast<UINTN>(Bitmap->Height) * Bitmap->Width; i < n; ++i)
    Bitmap->Pixels[i].Reserved = Mask->Pixels[i].Red;
}

EFI_STATUS UiLowerImage(UI_BITMAP* Bitmap, UINT32 Rows) {
  if (Bitmap == nullptr || Bitmap->Pixels == nullptr) return EFI_SUCCESS;
  UI_BITMAP lowered = {};
  // The old pixels are freed only after the new bitmap exists and holds the copy, so a failed
  // allocation leaves Bitmap as it was.
  const EFI_STATUS status = UiAllocateBitmap(&lowered, Bitmap->Height + Rows, Bitmap->Width);
  if (EFI_ERROR(status)) return status;
  UiCopyBitmap(&lowered, Bitmap, Rows, 0);
  UiFreeBitmap(Bitmap);
  *Bitmap = lowered;
  return EFI_SUCCESS;
}

EFI_STATUS UiStretchWidth(UI_BITMAP* Result, const UI_BITMAP* Source, UINT32 Width) {
  *Result = {};
  if (Source == nullptr || Source->Pixels == nullptr || Source->Width == 0) return EFI_NOT_FOUND;
  const EFI_STATUS status = UiAllocateBitmap(Result, Source->Height, Width);
  if (EFI_ERROR(status)) return status;
  // The outer columns (rounded ends) are kept, the centre column fills the middle.
  const UINT32 edge = velk::min(Source->Width / 2, Width / 2);
  for (UINT32 c = 0; c < Width; ++c) {
    // From 9 columns to 20, edge is 4: columns 0 to 3 come from 0 to 3, columns 4 to 15 from 4,
    // and columns 16 to 19 from 5 to 8.
    const UINT32 from = c < edge ? c : c >= Width - edge ? Source->Width - (Width - c) : Source->Width / 2;
    for (UINT32 r = 0; r < Source->Height; ++r)
      Result->Pixels[static_cast<UINTN>(r) * Width + c] = Source->Pixels[static_cast<UINTN>(r) * Source->Width + from];
  }
  return EFI_SUCCESS;
}

EFI_STATUS UiSolidBitmap(UI_BITMAP* Result, UINT32 Height, UINT32 Width, UINT32 Argb) {
  const EFI_STATUS status = UiAllocateBitmap(Result, Height, Width);
  if (!EFI_ERROR(status)) UiFillRect(Result, 0, 0, Height, Width, Argb);
  return status;
}
