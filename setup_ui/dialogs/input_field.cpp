#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/input_field.h"

#include "lib/globals.h"
#include "uefi/protocol/simple_text.h"
#include "lib/pool.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/pointer.h"

namespace {

constexpr UINT32 kBoxExtraWidth = 14;
constexpr UINT32 kBoxTextRow = 1;
constexpr UINT32 kBoxTextColumn = 7;
constexpr UINT32 kBoxArrowRow = 2;
constexpr UINT32 kPopupRowPadding = 4;
constexpr UINT32 kPopupLowest = 720;
constexpr UINT32 kPopupTop = 64;
constexpr UINT32 kPopupInsensitiveRows = 4;  // the lowest rows do not follow the pointer

// Takes the top-left pixel as the colour of the whole image; Fallback serves when the image has no
// pixels.
UINT32 FirstPixel(const UI_BITMAP& Bitmap, UINT32 Fallback) {
  return Bitmap.Pixels != nullptr ? UiPixelValue(Bitmap.Pixels[0]) : Fallback;
}

// Renders each entry only to measure it and frees the bitmap at once. The tallest label goes to
// *LineHeight; an empty list gives 0 for both sizes.
UINT32 WidestEntry(const UI_DROPDOWN* Dropdown, UINT32* LineHeight) {
  UINT32 widest = 0;
  *LineHeight = 0;
  for (UINTN i = 0; i < UiChoiceCount(Dropdown->Items); ++i) {
    UI_BITMAP label = {};
    UiRenderDialogString(Dropdown->Items[i]->Text, mScreen->StatementColours[0], &label);
    widest = velk::max(widest, label.Width);
    *LineHeight = velk::max(*LineHeight, label.Height);
    UiFreeBitmap(&label);
  }
  return widest;
}

// State of one open pop-up. Highlighted stays below Count and inside the window that starts at
// First. DrawPopup relies on this, as it reads Items from First onwards without a bounds check.
struct Popup {
  const UI_DROPDOWN* Dropdown;
  UINTN Count;
  UINTN Highlighted;
  UINTN First;  // first entry of the window
  UINT32 RowHeight;
  UI_RECT Rect;
};

UINTN ShownRows(UINTN Count) { return Count < UI_POPUP_MAX_ROWS ? Count : UI_POPUP_MAX_ROWS; }

VOID DrawPopup(const Popup& P) {
  UI_BITMAP bitmap = {};
  // When memory is short only this drawing is skipped; the input loop goes on.
  if (EFI_ERROR(UiAllocateBitmap(&bitmap, P.Rect.Height, P.Rect.Width)) || bitmap.Pixels == nullptr) return;
  const UINTN shown = ShownRows(P.Count);
  for (UINTN row = 0; row < shown; ++row) {
    const UINTN entry = P.First + row;
    const BOOLEAN selected = entry == P.Highlighted;
    // Normal rows read black on white, the highlighted one white on the selection blue.
    const UINT32 fill = selected ? UI_COLOUR_SELECTION_BLUE : UI_COLOUR_WHITE;
    const UINT32 top = static_cast<UINT32>(row) * P.RowHeight;
    UiFillRect(&bitmap, top, 0, P.RowHeight, P.Rect.Width, fill | 0xFF000000);
    UI_BITMAP label = {};
    UiRenderDialogString(P.Dropdown->Items[entry]->Text,
                         selected ? mScreen->ButtonColours[1] : mScreen->StatementColours[0], &label);
    // RowHeight includes 4 pixels of padding, so half of it leaves 2 above the label.
    UiBlendBitmap(&bitmap, &label, top + kPopupRowPadding / 2, kBoxTextColumn);
    UiFreeBitmap(&label);
  }
  // A one-pixel outline sets the list off from the page under it.
  UiFillRect(&bitmap, 0, 0, 1, P.Rect.Width, UI_COLOUR_OUTLINE_GREY);
  UiFillRect(&bitmap, P.Rect.Height - 1, 0, 1, P.Rect.Width, UI_COLOUR_OUTLINE_GREY);
  UiFillRect(&bitmap, 0, 0, P.Rect.Height, 1, UI_COLOUR_OUTLINE_GREY);
  UiFillRect(&bitmap, 0, P.Rect.Width - 1, P.Rect.Height, 1, UI_COLOUR_OUTLINE_GREY);
  UiPresent(FALSE, bitmap.Pixels, 0, 0, P.Rect.Column, P.Rect.Row, bitmap.Width, bitmap.Height,
            bitmap.Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  UiFreeBitmap(&bitmap);
}

// Keeps the highlighted entry inside the window: it becomes the last row when the
// highlight moved down out of it, the first row when it moved up.
VOID FollowHighlight(Popup& P) {
  const UINTN shown = ShownRows(P.Count);
  // With 30 entries and 20 rows, moving down from 19 to 20 makes First 20 + 1 - 20 = 1. Wrapping
  // up from 0 to 29 makes it 10, and wrapping down from 29 to 0 sets it back to 0.
  if (P.Highlighted < P.First) P.First = P.Highlighted;
  else if (P.Highlighted >= P.First + shown) P.First = P.Highlighted + 1 - shown;
}

}  // namespace

VOID UiBuildInputField(const CHAR16* Text, UI_BITMAP* Result) {
  *Result = {};
  if (mScreen == nullptr) return;
  UI_BITMAP text = {};
  UiRenderDialogString(Text, mScreen->StatementColours[0], &text);
  const UI_BITMAP& face = mScreen->InputField;
  const UINT32 width = velk::max(text.Width + face.Width, UI_FIELD_MIN_WIDTH);
  const UINT32 height = velk::max(face.Height, text.Height);
  // The height worked out above counts only in the fallback: without a face image, or when
  // stretching fails, the field becomes a plain white box of the same width.
  if (face.Pixels == nullptr || EFI_ERROR(UiStretchWidth(Result, &face, width))) {
    if (!EFI_ERROR(UiAllocateBitmap(Result, height, width))) UiFillRect(Result, 0, 0, height, width, UI_COLOUR_WHITE);
  }
  // A text taller than the field goes to row 0, because the unsigned difference would wrap. The
  // width needs no such test, as the field is made at least as wide as the text.
  if (text.Pixels != nullptr && Result->Pixels != nullptr)
    UiBlendBitmap(Result, &text, Result->Height > text.Height ? (Result->Height - text.Height) / 2 : 0,
                  (Result->Width - text.Width) / 2);
  UiFreeBitmap(&text);
}

VOID UiBuildDropdownBox(const UI_DROPDOWN* Dropdown, UI_BITMAP* Result) {
  *Result = {};
  const UINTN count = UiChoiceCount(Dropdown->Items);
  if (mScreen == nullptr || count == 0) return;
  UINT32 lineHeight = 0;
  const UINT32 widest = WidestEntry(Dropdown, &lineHeight);
  if (EFI_ERROR(UiAllocateBitmap(Result, UI_DROP_CAP_HEIGHT, widest + kBoxExtraWidth)) || Result->Pixels == nullptr)
    return;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL inner = UiPixel(FirstPixel(mScreen->ButtonFaces[0], UI_COLOUR_WHITE) | 0xFF000000);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL border = UiPixel(UI_COLOUR_OUTLINE_GREY);
  UiDrawBox(Result, TRUE, &inner, &border);
  // An index out of range shows entry 0. UiRunDropdownPopup opens by the same rule, so box and
  // list agree.
  const UINTN current = Dropdown->Current < count ? Dropdown->Current : 0;
  UI_BITMAP label = {};
  UiRenderDialogString(Dropdown->Items[current]->Text, mScreen->StatementColours[0], &label);
  UiBlendBitmap(Result, &label, kBoxTextRow, kBoxTextColumn);
  UiFreeBitmap(&label);
  UiBlendBitmap(Result, &mDropArrowImage, kBoxArrowRow, widest);
}

UI_RECT UiDropdownPopupRect(const UI_DROPDOWN* Dropdown, UINT32 BoxRow) {
  UI_RECT rect = {UI_POPUP_COLUMN, BoxRow, 0, 0};
  const UINTN count = UiChoiceCount(Dropdown->Items);
  if (mScreen == nullptr || count == 0) return rect;
  UINT32 lineHeight = 0;
  rect.Width = WidestEntry(Dropdown, &lineHeight) + kBoxExtraWidth;
  rect.Height = static_cast<UINT32>(ShownRows(count)) * (lineHeight + kPopupRowPadding);
  // Ten entries with 20-pixel labels are 10 * (20 + 4) = 240 high. If that is below the budget, a
  // box at row 600 would let the list end at 840, so it moves up to 720 - 240 = 480.
  if (rect.Height >= UI_DIALOG_HEIGHT_BUDGET) rect.Row = kPopupTop;
  else if (rect.Row + rect.Height > kPopupLowest) rect.Row = kPopupLowest - rect.Height;
  return rect;
}

UINTN UiRunDropdownPopup(const UI_DROPDOWN* Dropdown, UINT32 BoxRow) {
  Popup p = {};
  p.Dropdown = Dropdown;
  p.Count = UiChoiceCount(Dropdown->Items);
  const UINTN opened = Dropdown->Current < p.Count ? Dropdown->Current : 0;
  if (mScreen == nullptr || p.Count == 0) return opened;
  p.Rect = UiDropdownPopupRect(Dropdown, BoxRow);
  p.RowHeight = p.Rect.Height / static_cast<UINT32>(ShownRows(p.Count));
  p.Highlighted = opened;
  p.First = opened < UI_POPUP_MAX_ROWS ? 0 : opened + 1 - UI_POPUP_MAX_ROWS;
  DrawPopup(p);
  UI_POINTER_STATE& pointer = *UiDialogPointer();
  for (;;) {
    const UINTN before = p.Highlighted;
    if (!EFI_ERROR(UiPollPointer(&pointer, &mScreen->BackBuffer))) {
      const BOOLEAN inside = pointer.X >= p.Rect.Column && pointer.X < p.Rect.Column + p.Rect.Width &&
                             pointer.Y >= p.Rect.Row && pointer.Y < p.Rect.Row + p.Rect.Height;
      const BOOLEAN click = pointer.PrimaryClick != 0;
      pointer.PrimaryClick = 0;
      if (inside && pointer.Y < p.Rect.Row + p.Rect.Height - kPopupInsensitiveRows) {
        const UINTN row = static_cast<UINTN>((pointer.Y - p.Rect.Row) / p.RowHeight);
        if (p.First + row < p.Count) p.Highlighted = p.First + row;
      }
      if (click) return inside ? p.Highlighted : opened;
    }
    UiWaitForInput(TRUE);  // a key, pointer input or the next tick
    EFI_INPUT_KEY key = {};
    if (UiReadKey(&key)) {
      if (key.ScanCode == SCAN_UP) p.Highlighted = p.Highlighted == 0 ? p.Count - 1 : p.Highlighted - 1;
      else if (key.ScanCode == SCAN_DOWN) p.Highlighted = p.Highlighted + 1 == p.Count ? 0 : p.Highlighted + 1;
      else if (key.ScanCode == 0 && key.UnicodeChar == CHAR_CARRIAGE_RETURN) return p.Highlighted;
      else if (key.ScanCode == SCAN_ESC || (key.ScanCode == 0 && key.UnicodeChar == CHAR_TAB)) return opened;
    }
    if (p.Highlighted != before) {
      FollowHighlight(p);
      DrawPopup(p);
    }
  }
}
