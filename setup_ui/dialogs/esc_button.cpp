#include "setup_ui/dialogs/esc_button.h"

#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/core/ui_strings.h"
#include "setup_ui/dialogs/dialog_page.h"

namespace {

constexpr EFI_STRING_ID kEscLabelString = 2;

// Source fitted to Height rows: the outer rows of both ends (the rounded corners) are kept
// and the centre row fills the middle.
EFI_STATUS FitHeight(UI_BITMAP* Result, const UI_BITMAP* Source, UINT32 Height) {
  *Result = {};
  if (Source->Pixels == nullptr || Source->Height == 0) return EFI_NOT_FOUND;
  const EFI_STATUS status = UiAllocateBitmap(Result, Height, Source->Width);
  if (EFI_ERROR(status)) return status;
  const UINT32 edge = velk::min(Source->Height / 2, Height / 2);
  for (UINT32 r = 0; r < Height; ++r) {
    const UINT32 from = r < edge ? r : r >= Height - edge ? Source->Height - (Height - r) : Source->Height / 2;
    CopyMem(Result->Pixels + static_cast<UINTN>(r) * Source->Width,
            Source->Pixels + static_cast<UINTN>(from) * Source->Width, Source->Width * sizeof(UINT32));
  }
  return EFI_SUCCESS;
}

VOID DrawFace(UI_BITMAP* Button) {
  UI_BITMAP wide = {};
  if (!EFI_ERROR(UiStretchWidth(&wide, &mScreen->ButtonFaces[0], UI_ESC_BUTTON_WIDTH))) {
    UI_BITMAP fitted = {};
    if (!EFI_ERROR(FitHeight(&fitted, &wide, UI_ESC_BUTTON_HEIGHT))) {
      UiCopyBitmap(Button, &fitted, 0, 0);
      UiFreeBitmap(&fitted);
      UiFreeBitmap(&wide);
      return;
    }
    UiFreeBitmap(&wide);
  }
  UiFillRect(Button, 0, 0, UI_ESC_BUTTON_HEIGHT, UI_ESC_BUTTON_WIDTH, mScreen->ButtonColours[0].Background | 0xFF000000);
}

}  // namespace

VOID UiBuildEscButton(UI_BITMAP* Result) {
  *Result = {};
  if (mScreen == nullptr || EFI_ERROR(UiAllocateBitmap(Result, UI_ESC_BUTTON_HEIGHT, UI_ESC_BUTTON_WIDTH))) return;
  DrawFace(Result);
  CHAR16* text = HiiGetString(UiStringPackageHandle(), kEscLabelString, nullptr);
  UI_BITMAP label = {};
  UiRenderDialogString(text != nullptr ? text : u"Esc", mScreen->ButtonColours[0], &label);
  FreePool(text);
  if (label.Pixels != nullptr) {
    // A label larger than the button is cut at its edges.
    const UINT32 row = UI_ESC_BUTTON_HEIGHT > label.Height ? (UI_ESC_BUTTON_HEIGHT - label.Height) / 2 : 0;
    const UINT32 column = UI_ESC_BUTTON_WIDTH > label.Width ? (UI_ESC_BUTTON_WIDTH - label.Width) / 2 : 0;
    UiBlendBitmap(Result, &label, row, column);
  }
  UiFreeBitmap(&label);
}

VOID UiPlaceEscButton(UI_BITMAP* Page, const UI_BITMAP* Button) {
  UiPlaceOnPage(Page, Button, UI_ESC_BUTTON_ROW, UI_ESC_BUTTON_COLUMN);
}

BOOLEAN UiOnEscButton(UINT64 X, UINT64 Y) {
  return X >= UI_ESC_BUTTON_COLUMN && X < UI_ESC_BUTTON_COLUMN + UI_ESC_BUTTON_WIDTH && Y >= UI_ESC_BUTTON_ROW &&
         Y < UI_ESC_BUTTON_ROW + UI_ESC_BUTTON_HEIGHT;
}
