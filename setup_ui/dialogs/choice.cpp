// The choice dialog: text, a strip of buttons, an optional countdown, Esc button and
// function keys mapped to buttons. Slots 2, 3, 9 and 10 are this with fixed arguments.
#include "lib/globals.h"
#include "uefi/protocol/simple_text.h"
#include "lib/print.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/dialogs/countdown_text.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/esc_button.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"

namespace {

// Value loaded into mTickCounter after pointer activity; RunLoop reads no key in graphics mode
// until the counter is back at 0.
constexpr UINT8 kPointerTicks = 3;

// State of one dialog call, living on the stack of UiMessageBox. The title, lines, buttons and
// keys are the caller's and are only borrowed; the bitmaps and the strip belong to the dialog and
// are freed when the loop ends.
struct ChoiceDialog {
  const CHAR16* Title;
  UI_DIALOG_IMAGE* Image;
  UI_TEXT_LINE** Lines;
  UI_CHOICE** Buttons;
  UINT16* ButtonKeys;
  BOOLEAN Vertical;
  BOOLEAN Centre;
  BOOLEAN ShowCountdown;
  BOOLEAN ShowBack;
  UINTN Count;
  UINTN Highlighted;
  // The default button, fixed for the whole call. A timeout answers with this one, not with the
  // button highlighted at that moment.
  UINTN Starting;
  UI_DIALOG_SESSION Session;
  // Graphics.
  UI_BITMAP Picture;
  UINT32 Placement;
  UI_BITMAP LinesBlock;
  UI_BUTTON_STRIP Strip;
  // Where ComposeAndShow last placed the strip; HandlePointer tests the pointer against these, so
  // they must be refreshed with each composed page.
  UINT32 StripRow;
  UINT32 StripColumn;
  UI_BITMAP CountdownImage;
  // Seconds shown in CountdownImage. RunLoop compares it with the remaining time and redraws only
  // when the two differ.
  UINT16 CountdownDrawn;
  UI_BITMAP EscButton;
  // Refers to the state UiDialogPointer supplies rather than to a copy, so position changes and
  // consumed clicks are written through to it.
  UI_POINTER_STATE& Pointer = *UiDialogPointer();
};

BOOLEAN CountdownShown(const ChoiceDialog& Dialog) {
  return Dialog.ShowCountdown && Dialog.Session.Countdown.Running;
}

// Left edge of a stacked part. An image at one side pushes the parts to the other column. Centring
// applies to vertical strips only: a part 200 wide lands at (758 - 200) / 2 + 133 = 412, and each
// part is centred by its own width.
UINT32 PartColumn(const ChoiceDialog& Dialog, UINT32 Width) {
  if (Dialog.Placement == UI_DIALOG_IMAGE_LEFT) return UI_DIALOG_SECOND_COLUMN;
  if (Dialog.Placement == UI_DIALOG_IMAGE_RIGHT) return UI_DIALOG_CONTENT_COLUMN;
  if (Dialog.Vertical && Dialog.Centre && Width < UI_DIALOG_CENTRE_WIDTH)
    return (UI_DIALOG_CENTRE_WIDTH - Width) / 2 + UI_DIALOG_CONTENT_COLUMN;
  return UI_DIALOG_CONTENT_COLUMN;
}

VOID RenderCountdown(ChoiceDialog& Dialog) {
  UiFreeBitmap(&Dialog.CountdownImage);
  // Once the countdown is stopped the image stays empty, so the part takes no height and the next
  // page closes up around it.
  if (!CountdownShown(Dialog)) return;
  Dialog.CountdownDrawn = Dialog.Session.Countdown.Remaining;
  CHAR16 text[UI_COUNTDOWN_TEXT_SIZE];
  UiFormatCountdown(Dialog.CountdownDrawn, text);
  UiRenderDialogString(text, mScreen->StatementColours[0], &Dialog.CountdownImage);
}

VOID ComposeAndShow(ChoiceDialog& Dialog) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UiPlaceDialogTitle(page, Dialog.Title);
  const BOOLEAN above = Dialog.Placement == UI_DIALOG_IMAGE_ABOVE;
  const BOOLEAN below = Dialog.Placement == UI_DIALOG_IMAGE_BELOW;
  const UI_BITMAP empty = {};
  UI_STACK_PART parts[] = {
      {above ? &Dialog.Picture : &empty, 0, 0, 0, 0},
      {&Dialog.LinesBlock, 0, 0, 0, 0},
      {&Dialog.Strip.Bitmap, 0, 0, 0, 0},
      {&Dialog.CountdownImage, 0, 0, Dialog.CountdownImage.Height * 2, 0},
      {below ? &Dialog.Picture : &empty, 0, 0, 0, 0},
  };
  UiStackParts(parts, sizeof(parts) / sizeof(parts[0]));
  for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, PartColumn(Dialog, part.Bitmap->Width));
  Dialog.StripRow = parts[2].Row;
  Dialog.StripColumn = PartColumn(Dialog, Dialog.Strip.Bitmap.Width);
  UiPlaceSideImage(page, &Dialog.Picture, Dialog.Placement);
  if (Dialog.ShowBack) UiPlaceEscButton(page, &Dialog.EscButton);
  UiPresentDialogPage(Dialog.Pointer.Moved != 0);
}

// Text version of the page: one row per button, with the highlight shown as a marker in column 0.
// The labels therefore start in column 1 and have one column less. No countdown is drawn here.
VOID ShowText(const ChoiceDialog& Dialog) {
  UiClearTextPage();
  UINT32 row = UiPutTitleAndLines(Dialog.Title, Dialog.Lines, UI_TEXT_PAGE_WIDTH, TRUE);
  for (UINTN i = 0; i < Dialog.Count; ++i, ++row) {
    UiPutText(row, 0, i == Dialog.Highlighted ? u">" : u" ", 1);
    UiPutText(row, 1, Dialog.Buttons[i]->Text, UI_TEXT_COLUMNS - 1);
  }
  UiPresentTextPage();
}

VOID Show(ChoiceDialog& Dialog) {
  if (mTextMode) {
    ShowText(Dialog);
    return;
  }
  // The highlight is painted into the strip's pixels, so a moved highlight needs a new strip; the
  // build frees the previous one itself. The countdown must be rendered before composing, because
  // its height enters the stacking.
  UiBuildButtonStrip(&Dialog.Strip, Dialog.Buttons, Dialog.Count, Dialog.Highlighted, Dialog.Vertical);
  RenderCountdown(Dialog);
  ComposeAndShow(Dialog);
}

// Pointer events of one pass; TRUE when they ended the dialog.
BOOLEAN HandlePointer(ChoiceDialog& Dialog, UINT64* Result, EFI_STATUS* Status) {
  if (mScreen == nullptr || EFI_ERROR(UiPollPointer(&Dialog.Pointer, &mScreen->BackBuffer))) return FALSE;
  mTickCounter = kPointerTicks;
  const UINT64 x = Dialog.Pointer.X, y = Dialog.Pointer.Y;
  const BOOLEAN click = Dialog.Pointer.PrimaryClick != 0;
  Dialog.Pointer.PrimaryClick = 0;
  if (Dialog.ShowBack && click && UiOnEscButton(x, y)) {
    *Result = UI_CHOICE_NONE;
    *Status = EFI_ABORTED;
    return TRUE;
  }
  const UI_BITMAP& strip = Dialog.Strip.Bitmap;
  if (x < Dialog.StripColumn || x >= Dialog.StripColumn + strip.Width || y < Dialog.StripRow ||
      y >= Dialog.StripRow + strip.Height)
    return FALSE;
  const UINT32 distance = static_cast<UINT32>(Dialog.Vertical ? y - Dialog.StripRow : x - Dialog.StripColumn);
  const UINTN button = UiButtonAt(&Dialog.Strip, distance);
  if (click) {
    *Result = Dialog.Buttons[button]->Value;
    *Status = EFI_SUCCESS;
    return TRUE;
  }
  if (button != Dialog.Highlighted) {
    Dialog.Highlighted = button;
    Show(Dialog);
  }
  return FALSE;
}

// One key; TRUE when it ended the dialog. *Changed is set when the highlight moved.
BOOLEAN HandleKey(ChoiceDialog& Dialog, const EFI_INPUT_KEY& Key, UINT64* Result, EFI_STATUS* Status,
                  BOOLEAN* Changed) {
  const UINTN last = Dialog.Count - 1;
  const UINTN before = Dialog.Highlighted;
  const BOOLEAN upOrDown = Key.ScanCode == SCAN_UP || Key.ScanCode == SCAN_DOWN;
  if (mTextMode) {
    // One button per row: the arrows move without wrapping, whatever the strip's direction.
    if (Key.ScanCode == SCAN_UP && Dialog.Highlighted > 0) --Dialog.Highlighted;
    if (Key.ScanCode == SCAN_DOWN && Dialog.Highlighted < last) ++Dialog.Highlighted;
  } else if (Dialog.Vertical) {
    if (Key.ScanCode == SCAN_UP) Dialog.Highlighted = Dialog.Highlighted == 0 ? last : Dialog.Highlighted - 1;
    if (Key.ScanCode == SCAN_DOWN) Dialog.Highlighted = Dialog.Highlighted == last ? 0 : Dialog.Highlighted + 1;
  } else {
    if (Key.ScanCode == SCAN_LEFT && Dialog.Highlighted > 0) --Dialog.Highlighted;
    if (Key.ScanCode == SCAN_RIGHT && Dialog.Highlighted < last) ++Dialog.Highlighted;
  }
  // Up and Down of a column, and of the text console's rows, mean the user has taken over:
  // no more countdown.
  if (upOrDown && (mTextMode || Dialog.Vertical) && Dialog.Session.Countdown.Running) {
    UiStopCountdown(&Dialog.Session.Countdown);
    *Changed = TRUE;
  }
  if (Dialog.Highlighted != before) *Changed = TRUE;

  if (Key.ScanCode == 0 && Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
    *Result = Dialog.Buttons[Dialog.Highlighted]->Value;
    *Status = EFI_SUCCESS;
    return TRUE;
  }
  if (Key.ScanCode == SCAN_ESC) {
    *Result = UI_CHOICE_NONE;
    *Status = EFI_ABORTED;
    return TRUE;
  }
  if (Key.ScanCode >= SCAN_F1 && Key.ScanCode <= SCAN_F12 && Dialog.ButtonKeys != nullptr) {
    for (UINTN i = 0; i < Dialog.Count; ++i) {
      if (Dialog.ButtonKeys[i] == Key.ScanCode) {
        *Result = Dialog.Buttons[i]->Value;
        *Status = EFI_SUCCESS;
        return TRUE;
      }
    }
  }
  return FALSE;
}

EFI_STATUS RunLoop(ChoiceDialog& Dialog, UINT64* Result) {
  const BOOLEAN pointer = !mTextMode;
  for (;;) {
    if (UiCountdownExpired(&Dialog.Session.Countdown)) {
      *Result = Dialog.Buttons[Dialog.Starting]->Value;
      return EFI_TIMEOUT;
    }
    if (!mTextMode && CountdownShown(Dialog) && Dialog.Session.Countdown.Remaining != Dialog.CountdownDrawn) {
      RenderCountdown(Dialog);
      ComposeAndShow(Dialog);
    }
    EFI_INPUT_KEY key = {};
    const BOOLEAN haveKey = (mTextMode || mTickCounter == 0) && UiReadKey(&key);
    EFI_STATUS status = EFI_SUCCESS;
    if (pointer && HandlePointer(Dialog, Result, &status)) return status;
    if (!haveKey) {
      UiWaitForInput(mTextMode || mTickCounter == 0);
      continue;
    }
    BOOLEAN changed = FALSE;
    if (HandleKey(Dialog, key, Result, &status, &changed)) return status;
    if (changed) Show(Dialog);
  }
}

}  // namespace

// Leading zero units are left out: 3725 gives "1:02:05", 65 gives "1:05" and 9 gives "9". A 16-bit
// count of seconds reaches at most "18:12:15", which fits the buffer.
VOID UiFormatCountdown(UINT32 Seconds, CHAR16 (&Text)[UI_COUNTDOWN_TEXT_SIZE]) {
  const UINT32 hours = Seconds / 3600, minutes = (Seconds / 60) % 60, seconds = Seconds % 60;
  if (hours != 0) UnicodeSPrint(Text, sizeof(Text), u"%d:%02d:%02d", hours, minutes, seconds);
  else if (minutes != 0) UnicodeSPrint(Text, sizeof(Text), u"%d:%02d", minutes, seconds);
  else UnicodeSPrint(Text, sizeof(Text), u"%d", seconds);
}

EFI_STATUS EFIAPI UiMessageBox(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                               UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre, UINT16 Default, UINT64* Result,
                               BOOLEAN ShowCountdown, UINT16 Timeout, BOOLEAN ShowBack) {
  const UINTN count = UiChoiceCount(Buttons);
  if (count == 0 || Result == nullptr) return EFI_INVALID_PARAMETER;
  ChoiceDialog dialog = {};
  dialog.Title = Title;
  dialog.Image = Image;
  dialog.Lines = Lines;
  dialog.Buttons = Buttons;
  dialog.ButtonKeys = ButtonKeys;
  dialog.Vertical = Vertical;
  dialog.Centre = Centre;
  dialog.ShowCountdown = ShowCountdown;
  dialog.ShowBack = ShowBack && !mTextMode;
  dialog.Count = count;
  dialog.Starting = Default < count ? Default : 0;
  dialog.Highlighted = dialog.Starting;

  UiBeginDialog(&dialog.Session, Timeout);
  BOOLEAN claimedPointer = FALSE;
  UI_TEXT_PAGE_SAVE* textSave = nullptr;
  if (mTextMode) {
    textSave = UiBeginTextPage();
  } else {
    claimedPointer = UiClaimPointerService();
    if (claimedPointer) UiStartTickTimer();
    UiStartTouch();
    UiLoadDialogImage(Image, &dialog.Picture);
    dialog.Placement = UiDialogImagePlacement(Image, &dialog.Picture);
    UiRenderTextLines(Lines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &dialog.LinesBlock);
    if (dialog.ShowBack) UiBuildEscButton(&dialog.EscButton);
  }
  Show(dialog);
  const EFI_STATUS status = RunLoop(dialog, Result);

  UiStopCountdown(&dialog.Session.Countdown);
  if (claimedPointer) {
    UiReleasePointerService();
    UiStopTickTimer();
  }
  UiEndTextPage(textSave);
  UiFreeBitmap(&dialog.Picture);
  UiFreeBitmap(&dialog.LinesBlock);
  UiFreeButtonStrip(&dialog.Strip);
  UiFreeBitmap(&dialog.CountdownImage);
  UiFreeBitmap(&dialog.EscButton);
  UiEndDialog(&dialog.Session);
  return status;
}

EFI_STATUS EFIAPI UiAskChoiceFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                  UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre,
                                  UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout,
                                  BOOLEAN ShowBack) {
  return UiMessageBox(Title, Image, Lines, Buttons, ButtonKeys, Vertical, Centre, Default, Result, ShowCountdown,
                      Timeout, ShowBack);
}

// Same dialog with the Esc button always requested. The 8-bit Timeout limits this entry to 255,
// where UiMessageBox takes 16 bits.
EFI_STATUS EFIAPI UiAskChoiceWithKeys(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                      UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre,
                                      UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout) {
  return UiMessageBox(Title, Image, Lines, Buttons, ButtonKeys, Vertical, Centre, Default, Result, ShowCountdown,
                      Timeout, TRUE);
}

// Passes no key table, which makes HandleKey ignore the function keys.
EFI_STATUS EFIAPI UiAskChoiceCentred(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                     UI_CHOICE** Buttons, BOOLEAN Vertical, BOOLEAN Centre, UINT16 Default,
                                     UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout) {
  return UiAskChoiceWithKeys(Title, Image, Lines, Buttons, nullptr, Vertical, Centre, Default, Result, ShowCountdown,
                             Timeout);
}

EFI_STATUS EFIAPI UiAskChoice(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                              BOOLEAN Vertical, UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown,
                              UINT8 Timeout) {
  EFI_STATUS status =
      UiAskChoiceCentred(Title, Image, Lines, Buttons, Vertical, FALSE, Default, Result, ShowCountdown, Timeout);
  // Callers of this entry see an expired countdown as a cancel, not as the default button's value.
  // Writing Result is valid here, since a timeout can only come from the loop, which is entered
  // after the null check.
  if (status == EFI_TIMEOUT) {
    *Result = UI_CHOICE_NONE;
    status = EFI_ABORTED;
  }
  return status;
}
