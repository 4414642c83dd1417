#include "setup_ui/dialogs/button_strip.h"

#include "lib/pool.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/dialogs/dialog_page.h"

namespace {

// Face (normal or selected) stretched to Width with Label centred on it.
VOID DrawButton(UI_BITMAP* Strip, UINT32 Row, UINT32 Column, UINT32 Width, UINT32 Height, const UI_BITMAP* Label,
                BOOLEAN Selected) {
  const UI_BITMAP& face = mScreen->ButtonFaces[Selected ? 1 : 0];
  UI_BITMAP stretched = {};
  if (face.Pixels != nullptr && !EFI_ERROR(UiStretchWidth(&stretched, &face, Width))) {
    UiCopyBitmap(Strip, &stretched, Row, Column);
    UiFreeBitmap(&stretched);
  } else {
    // Without a usable face the button becomes a plain rectangle; OR-ing in 0xFF000000 forces the
    // alpha byte to opaque.
    UiFillRect(Strip, Row, Column, Height, Width, mScreen->ButtonColours[Selected ? 1 : 0].Background | 0xFF000000);
  }
  if (Label->Pixels == nullptr) return;
  // The comparison guards the unsigned subtraction: a 16 pixel label in a 30 pixel button starts 7
  // rows down, a taller one at row 0.
  const UINT32 labelRow = Height > Label->Height ? (Height - Label->Height) / 2 : 0;
  const UINT32 labelColumn = Width > Label->Width ? (Width - Label->Width) / 2 : 0;
  UiBlendBitmap(Strip, Label, Row + labelRow, Column + labelColumn);
}

}  // namespace

UINTN UiChoiceCount(UI_CHOICE** Choices) {
  UINTN count = 0;
  if (Choices != nullptr)
    while (Choices[count] != nullptr) ++count;
  return count;
}

VOID UiFreeButtonStrip(UI_BUTTON_STRIP* Strip) {
  UiFreeBitmap(&Strip->Bitmap);
  FreePool(Strip->Offsets);
  Strip->Count = 0;
}

EFI_STATUS UiBuildButtonStrip(UI_BUTTON_STRIP* Strip, UI_CHOICE** Buttons, UINTN Count, UINTN Highlighted,
                              BOOLEAN Vertical) {
  UiFreeButtonStrip(Strip);
  Strip->Vertical = Vertical;
  if (mScreen == nullptr || Count == 0) return EFI_INVALID_PARAMETER;
  PoolPtr<UI_BITMAP> labels = PoolPtr<UI_BITMAP>::AllocateZeroed(Count);
  Strip->Offsets = static_cast<UINT32*>(AllocateZeroPool(Count * sizeof(UINT32)));
  if (!labels || Strip->Offsets == nullptr) {
    FreePool(Strip->Offsets);
    return EFI_OUT_OF_RESOURCES;
  }
  UINT32 labelWidth = 0, labelHeight = 0;
  for (UINTN i = 0; i < Count; ++i) {
    UiRenderDialogString(Buttons[i]->Text, mScreen->ButtonColours[i == Highlighted ? 1 : 0], &labels[i]);
    labelWidth = velk::max(labelWidth, labels[i].Width);
    labelHeight = velk::max(labelHeight, labels[i].Height);
  }
  const UI_BITMAP& face = mScreen->ButtonFaces[0];
  // A widest label of 60 and a face of 20 give 80 pixel buttons; three in a row need 3 * 80 + 2 *
  // 5 = 250 pixels, at offsets 0, 85 and 170.
  const UINT32 width = labelWidth + face.Width;
  const UINT32 height = velk::max(face.Height, labelHeight);
  const UINT32 count = static_cast<UINT32>(Count);
  const UINT32 along = (Vertical ? height : width);
  EFI_STATUS status = Vertical ? UiAllocateBitmap(&Strip->Bitmap, count * height + (count - 1) * UI_BUTTON_GAP, width)
                               : UiAllocateBitmap(&Strip->Bitmap, height, count * width + (count - 1) * UI_BUTTON_GAP);
  if (!EFI_ERROR(status)) {
    Strip->Count = Count;
    for (UINT32 i = 0; i < count; ++i) {
      Strip->Offsets[i] = i * (along + UI_BUTTON_GAP);
      DrawButton(&Strip->Bitmap, Vertical ? Strip->Offsets[i] : 0, Vertical ? 0 : Strip->Offsets[i], width, height,
                 &labels[i], i == Highlighted);
    }
  } else {
    FreePool(Strip->Offsets);
  }
  for (UINTN i = 0; i < Count; ++i) UiFreeBitmap(&labels[i]);
  return status;
}

UINTN UiButtonAt(const UI_BUTTON_STRIP* Strip, UINT32 Distance) {
  UINTN found = 0;
  // Offsets ascend, so the last match wins. With offsets 0, 35 and 70, distance 32 lies in the gap
  // after button 0 and still gives 0.
  for (UINTN i = 0; i < Strip->Count; ++i)
    if (Strip->Offsets[i] <= Distance) found = i;
  return found;
}
