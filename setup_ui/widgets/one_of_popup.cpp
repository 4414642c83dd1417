// The pop-up list of a drop-down choice (graphics): opened under the box (or above it near
// the bottom of the content area) over a snapshot of the screen; the arrow keys move the
// value through the visible options, the pointer hovers and picks, Enter commits and Esc
// or a click outside puts the value held at opening back.
#include "lib/globals.h"
#include "lib/mem.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/one_of.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

// Runs the drop-down list as a modal loop on top of a frozen picture of the screen.
// UiActivateChoicePopup has BuildPopup prepare the bitmaps and the position, then alternates
// DrawPopup with reading input until OnPointer or OnKey reports an end. These share one
// UI_CHOICE_POPUP, while the arrow keys write straight into the choice's Value, which is why the
// value at opening is saved first. Only a commit goes on to UiCommitChoice.
constexpr UINT32 kNoHover = 0xFFFFFFFF;
constexpr UINT32 kUpwardsMargin = 12;

// Snapshot and Clean are prepared once and then only copied; Frame and Popup are rebuilt from them
// at each redraw, so an old highlight does not linger. The bitmaps are owned here, the choice is
// not.
struct UI_CHOICE_POPUP {
  UI_ONE_OF* OneOf;
  UI_BITMAP Snapshot;  // the screen with the question in its selected state
  UI_BITMAP Frame;     // the snapshot with the pop-up over it
  UI_BITMAP Clean;     // the pop-up without highlight and texts
  UI_BITMAP Popup;
  UI_BITMAP Bar;       // highlight of one line
  UINT32 RowHeight;
  UINT32 Top;
  UINT32 Left;
  UINT32 Hovered;  // kNoHover when the pointer is not over a line
};

VOID CancelRefresh(UI_FORM* Form) {
  if (Form != nullptr && Form->RefreshList != nullptr && Form->RefreshCount != 0 && Form->RefreshList[0].Event != nullptr) {
    gBS->SetTimer(Form->RefreshList[0].Event, TimerCancel, 0);
  }
}

// Also called after a failed BuildPopup, when some bitmaps are still the zeroed ones from the
// initialiser.
VOID FreePopup(UI_CHOICE_POPUP* Popup) {
  UI_BITMAP* bitmaps[] = {&Popup->Snapshot, &Popup->Frame, &Popup->Clean, &Popup->Popup, &Popup->Bar};
  for (UI_BITMAP* bitmap : bitmaps) UiFreeBitmap(bitmap);
}

EFI_STATUS BuildPopup(UI_CHOICE_POPUP* Popup) {
  UI_ONE_OF* oneOf = Popup->OneOf;
  UI_STATEMENT* statement = &oneOf->Header;
  const UI_BITMAP& back = mScreen->BackBuffer;
  if (EFI_ERROR(UiAllocateBitmap(&Popup->Snapshot, back.Height, back.Width)) ||
      EFI_ERROR(UiAllocateBitmap(&Popup->Frame, back.Height, back.Width))) {
    return EFI_OUT_OF_RESOURCES;
  }
  UiCopyBitmap(&Popup->Snapshot, &back, 0, 0);
  // Has to run before SelectedImage is pasted into the snapshot below.
  UiClassOf(statement)->RenderSelected(statement);
  UINT32 column = 0;
  UINT32 row = 0;
  UiStatementScreenPoint(statement, 0, 0, &column, &row);
  UiCopyBitmap(&Popup->Snapshot, &statement->SelectedImage, row, column);

  const UINT32 lines = Popup->RowHeight * oneOf->OptionCount;
  const UINT32 width = oneOf->BoxWidth;
  // One pixel of outline above and below the lines: three options of 24 rows give 72 + 2 = 74. The
  // white inner bitmap, two pixels narrower, goes in at 1, 1 and leaves that outline visible.
  const UINT32 height = lines + 2;
  UI_BITMAP inside = {};
  if (EFI_ERROR(UiAllocateFilledBitmap(&Popup->Clean, height, width, UI_COLOUR_OUTLINE_GREY)) ||
      EFI_ERROR(UiAllocateFilledBitmap(&inside, lines, width - 2, UI_COLOUR_WHITE)) ||
      EFI_ERROR(UiAllocateBitmap(&Popup->Popup, height, width)) ||
      EFI_ERROR(UiAllocateFilledBitmap(&Popup->Bar, Popup->RowHeight, width - 2, UI_COLOUR_HOVER_GREY))) {
    UiFreeBitmap(&inside);
    return EFI_OUT_OF_RESOURCES;
  }
  UiRoundCorners(&Popup->Clean, TRUE, TRUE, TRUE, TRUE, nullptr);
  UiRoundCorners(&inside, TRUE, TRUE, TRUE, TRUE, nullptr);
  UiCopyBitmap(&Popup->Clean, &inside, 1, 1);
  UiFreeBitmap(&inside);
  UiDrawBoxBase(&Popup->Clean);

  const UI_RECT content = mScreen->ContentRect;
  const UINT32 textHeight = Popup->RowHeight - 5;
  Popup->Top = row + (oneOf->TwoLines ? UI_ONE_OF_TWO_LINE_BOX_ROW : UI_ONE_OF_BOX_ROW);
  Popup->Left = content.Column + (oneOf->TwoLines ? 0 : UiValueColumn(content.Width));
  // A list that would run past the content area is moved up so that its bottom lies at anchor.
  // With row 500, text height 19 and height 74, anchor is 531 and Top 457; a list taller than
  // anchor starts at 0.
  if (Popup->Top + height > content.Row + content.Height) {
    const UINT32 anchor = row + textHeight + kUpwardsMargin;
    Popup->Top = anchor > height ? anchor - height : 0;
  }
  return EFI_SUCCESS;
}

VOID DrawPopup(UI_CHOICE_POPUP* Popup) {
  UI_ONE_OF* oneOf = Popup->OneOf;
  UiCopyBitmap(&Popup->Popup, &Popup->Clean, 0, 0);
  // Needs at least one option, or the subtraction would wrap; UiActivateChoicePopup returns early
  // on an empty list.
  const UINT32 last = oneOf->OptionCount - 1;
  for (UINT32 j = 0; j < oneOf->OptionCount; ++j) {
    const UI_OPTION* option = oneOf->Options[j];
    const BOOLEAN lit = Popup->Hovered == kNoHover ? UiOptionNumber(option) == oneOf->Value : Popup->Hovered == j;
    const UINT32 row = Popup->RowHeight * j + 1;
    if (lit) {
      UI_BITMAP bar = {};
      if (!EFI_ERROR(UiAllocateBitmap(&bar, Popup->Bar.Height, Popup->Bar.Width))) {
        UiCopyBitmap(&bar, &Popup->Bar, 0, 0);
        // Rounds a copy, since Bar is reused for other lines. The first line gets round top
        // corners, the last round bottom ones, and a single option all four.
        UiRoundCorners(&bar, j == 0, j == 0, j == last, j == last, nullptr);
        UiBlendBitmap(&Popup->Popup, &bar, row, 1);
        UiFreeBitmap(&bar);
      }
    }
    UiBlendBitmap(&Popup->Popup, &option->NormalText, row, 1);
  }
  UiCopyBitmap(&Popup->Frame, &Popup->Snapshot, 0, 0);
  UiBlendBitmap(&Popup->Frame, &Popup->Popup, Popup->Top, Popup->Left);
  UiPresent(TRUE, Popup->Frame.Pixels, 0, 0, 0, 0, Popup->Frame.Width, Popup->Frame.Height, 0);
}

enum UI_POPUP_END { UiPopupOpen, UiPopupCommit, UiPopupCancel };

// Pointer input: hover and pick inside, a click outside cancels. *Redraw when it changed.
UI_POPUP_END OnPointer(UI_CHOICE_POPUP* Popup, const UI_POINTER_STATE& Pointer, BOOLEAN* Redraw) {
  UI_ONE_OF* oneOf = Popup->OneOf;
  const BOOLEAN click = Pointer.PrimaryClick || Pointer.SecondaryClick;
  const BOOLEAN inside = Pointer.X >= Popup->Left && Pointer.X < Popup->Left + Popup->Popup.Width &&
                         Pointer.Y >= Popup->Top && Pointer.Y < Popup->Top + Popup->Popup.Height;
  if (!inside) {
    if (click) return UiPopupCancel;
    *Redraw = Popup->Hovered != kNoHover;
    Popup->Hovered = kNoHover;
    return UiPopupOpen;
  }
  UINT32 line = static_cast<UINT32>(Pointer.Y - Popup->Top) / Popup->RowHeight;
  if (line >= oneOf->OptionCount) line = oneOf->OptionCount - 1;
  *Redraw = line != Popup->Hovered;
  Popup->Hovered = line;
  // A secondary click inside only hovers; outside, either button cancels.
  if (!Pointer.PrimaryClick) return UiPopupOpen;
  oneOf->Value = UiOptionNumber(oneOf->Options[line]);
  return UiPopupCommit;
}

// Up and Down move the value to the visible option before or after the current one,
// wrapping around; a value no option holds moves to the last or the first.
UI_POPUP_END OnKey(UI_CHOICE_POPUP* Popup, const EFI_INPUT_KEY& Key, BOOLEAN* Redraw) {
  UI_ONE_OF* oneOf = Popup->OneOf;
  const UINT32 count = oneOf->OptionCount;
  const UINT32 current = UiFindOptionIndex(oneOf, oneOf->Value);
  if (Key.ScanCode == UI_SCAN_UP || Key.ScanCode == UI_SCAN_DOWN) {
    UINT32 next = 0;
    // UiFindOptionIndex returns count for a value without an option. With three options Up then
    // gives 2 and Down 0, the same as wrapping from the first and the last.
    if (Key.ScanCode == UI_SCAN_UP) next = current == 0 || current >= count ? count - 1 : current - 1;
    else next = current + 1 >= count ? 0 : current + 1;
    oneOf->Value = UiOptionNumber(oneOf->Options[next]);
    // Hands the highlight back to the value, which DrawPopup shows only without a hovered line.
    Popup->Hovered = kNoHover;
    *Redraw = TRUE;
    return UiPopupOpen;
  }
  // Commits Value as it stands; a line that is merely hovered is not taken.
  if (Key.UnicodeChar == UI_CHAR_ENTER) return UiPopupCommit;
  if (Key.ScanCode == UI_SCAN_ESCAPE) return UiPopupCancel;
  return UiPopupOpen;
}

}  // namespace

EFI_STATUS EFIAPI UiActivateChoicePopup(UI_STATEMENT* Statement) {
  UI_ONE_OF* oneOf = reinterpret_cast<UI_ONE_OF*>(Statement);
  if (oneOf->OptionCount == 0 || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return EFI_SUCCESS;
  CancelRefresh(static_cast<UI_FORM*>(Statement->Form));
  const UINT64 opened = oneOf->Value;
  UI_CHOICE_POPUP popup = {oneOf};
  popup.RowHeight = UiChoiceRowHeight(oneOf);
  popup.Hovered = kNoHover;
  if (EFI_ERROR(BuildPopup(&popup))) {
    FreePopup(&popup);
    return EFI_OUT_OF_RESOURCES;
  }
  UI_VALUE_INPUT input;
  UiOpenValueInput(&input);
  UiPointerOver(&input, &popup.Frame);
  UI_POPUP_END end = UiPopupOpen;
  BOOLEAN redraw = TRUE;
  while (end == UiPopupOpen) {
    if (redraw) DrawPopup(&popup);
    redraw = FALSE;
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&input, &key, TRUE);
    if (event == UiValueEnd) {
      end = UiPopupCancel;
    } else if (event == UiValuePointer) {
      end = OnPointer(&popup, *input.Pointer, &redraw);
      UiConsumePointer(&input);
    } else {
      end = OnKey(&popup, key, &redraw);
    }
  }
  UiCloseValueInput(&input);
  FreePopup(&popup);
  if (end == UiPopupCommit) {
    UiCommitChoice(oneOf, oneOf->Value);
  } else {
    oneOf->Value = opened;
    UiShowEditedStatement(Statement);
  }
  return EFI_SUCCESS;
}
