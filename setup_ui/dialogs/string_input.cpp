// The string-input dialogs: a line of text read on a full page, optionally masked, with a
// length limit, hot keys that end the dialog, a timeout and a drop-down list under the
// field. Slots 4, 8, 11 and 12 are slots 13 and 14 with fixed arguments.
#include "lib/globals.h"
#include "lib/text_columns.h"
#include "uefi/protocol/simple_text.h"
#include "lib/list.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "lib/protocol_cache.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/input_field.h"
#include "setup_ui/dialogs/text_entry.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/draw/pointer_devices.h"
#include "velk/setup_ui_mode.h"

namespace {

constexpr CHAR16 kBlank = 0x0020;
constexpr UINT32 kFieldGap = 20;
constexpr UINT32 kDropdownGap = 15;
// The topmost row the field may take in text mode; longer texts push it down.
constexpr UINT32 kTextFieldRow = 10;

constinit ProtocolCache mModeProtocol = {&SETUP_UI_MODE_PROTOCOL_GUID};

// Without the mode protocol the request is dropped silently, so callers need no check.
VOID SetTouchMode(INT32 Mode) {
  auto* mode = LocateCached<SETUP_UI_MODE_PROTOCOL>(mModeProtocol);
  if (mode != nullptr) mode->SetMode(&Mode);
}

// Run when Enter or Esc ends a dialog without a list, so that a tap still pending does not carry
// over to whatever comes next.
VOID ClearTouchState() {
  mTouchData.TouchActive = mTouchData.TapPending = 0;
  mTouchData.AltActive = mTouchData.AltTapPending = 0;
}

// The state of one dialog, living on RunInput's stack. The title, image, lines, hot keys and
// drop-down are borrowed from the caller; the entry, the session and the three bitmaps are
// released by RunInput. It starts zeroed, so bitmaps that were not filled are simply empty when
// freed.
struct InputDialog {
  const CHAR16* Title;
  UI_DIALOG_IMAGE* Image;
  UI_TEXT_LINE** Lines;
  LIST_ENTRY* HotKeys;
  EFI_INPUT_KEY* HotKeyPressed;
  UI_DROPDOWN* Dropdown;  // NULL without a drop-down
  BOOLEAN WithList;       // slot 14 and its wrappers
  UI_TEXT_ENTRY Entry;
  UI_DIALOG_SESSION Session;
  // Graphics.
  UI_BITMAP Picture;
  UI_BITMAP LinesBlock;
  // Filled only in graphics mode with a drop-down.
  UI_BITMAP Label;
  UINT32 FieldRow;
  // Lower edge of the field from the last drawing; it bounds the partial redraw and positions the
  // drop-down.
  UINT32 FieldBottom;
  // Set by ShowGraphics and used for the click test and the pop-up, so the page must be drawn
  // before either.
  UINT32 BoxRow;
  // Forces the first presentation to cover the whole page.
  BOOLEAN Shown;
};

// Composes the complete page in memory on each call; Whole only decides how much of it reaches the
// screen.
VOID ShowGraphics(InputDialog& Dialog, BOOLEAN Whole) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UiPlaceDialogTitle(page, Dialog.Title);
  UI_BITMAP field = {};
  UiBuildInputField(UiTextEntryShown(&Dialog.Entry), &field);
  UI_STACK_PART parts[] = {
      {&Dialog.Picture, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
      {&Dialog.LinesBlock, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
      {&field, UI_DIALOG_CONTENT_COLUMN, kFieldGap, 0, 0},
  };
  UiStackParts(parts, sizeof(parts) / sizeof(parts[0]));
  for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, part.Column);
  Dialog.FieldRow = parts[2].Row;
  // Taken while the field bitmap still exists, as it is freed next.
  Dialog.FieldBottom = parts[2].Row + field.Height;
  UiFreeBitmap(&field);
  if (Dialog.Dropdown != nullptr) {
    // A field ending at row 400 puts the box at row 415.
    Dialog.BoxRow = Dialog.FieldBottom + kDropdownGap;
    UiPlaceOnPage(page, &Dialog.Label, Dialog.BoxRow, UI_DIALOG_CONTENT_COLUMN);
    UI_BITMAP box = {};
    UiBuildDropdownBox(Dialog.Dropdown, &box);
    UiPlaceOnPage(page, &box, Dialog.BoxRow, UI_DROPDOWN_BOX_COLUMN);
    UiFreeBitmap(&box);
  }
  // The whole page is needed the first time and after the pop-up, which is positioned from the box
  // below the field and so outside the partial range.
  if (Whole || !Dialog.Shown) {
    UiPresentDialogPage(FALSE);
  } else {
    // Only the rows down to the field's bottom changed.
    UiPresent(FALSE, page->Pixels, 0, 0, 0, 0, page->Width, velk::min(Dialog.FieldBottom, page->Height),
              page->Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  }
  Dialog.Shown = TRUE;
}

VOID ShowText(const InputDialog& Dialog) {
  UiClearTextPage();
  const UINT32 next = UiPutTitleAndLines(Dialog.Title, Dialog.Lines, UI_TEXT_COLUMNS - 4, FALSE);
  const UINT32 row = next > kTextFieldRow ? next : kTextFieldRow;
  const CHAR16* shown = UiTextEntryShown(&Dialog.Entry);
  UiPutText(row, 0, shown, UI_TEXT_COLUMNS);
  UiPresentTextPage();
  // The cursor stands where the next character goes (on the last column once the row is full).
  UiShowTextCursor(static_cast<UINT32>(velk::min<UINTN>(TextColumns(shown), UI_TEXT_COLUMNS - 1)), row);
}

VOID Show(InputDialog& Dialog, BOOLEAN Whole) {
  if (mTextMode) ShowText(Dialog);
  else ShowGraphics(Dialog, Whole);
}

BOOLEAN IsHotKey(const InputDialog& Dialog, const EFI_INPUT_KEY& Key) {
  // Both are needed: the list to match against and the place where the key is reported.
  if (Dialog.HotKeys == nullptr || Dialog.HotKeyPressed == nullptr) return FALSE;
  for (LIST_ENTRY* link = GetFirstNode(Dialog.HotKeys); !IsNull(Dialog.HotKeys, link);
       link = GetNextNode(Dialog.HotKeys, link)) {
    const UI_HOT_KEY* hotKey = ContainerOf(link, &UI_HOT_KEY::Link);
    // Scan code and character must both match.
    if (hotKey->Key.ScanCode == Key.ScanCode && hotKey->Key.UnicodeChar == Key.UnicodeChar) return TRUE;
  }
  return FALSE;
}

// Waits for the next key; FALSE when the countdown ran out first.
BOOLEAN WaitForKey(InputDialog& Dialog, EFI_INPUT_KEY* Key) {
  UI_POINTER_STATE& pointer = *UiDialogPointer();
  for (;;) {
    if (!mTextMode && UiCountdownExpired(&Dialog.Session.Countdown)) return FALSE;
    if (Dialog.WithList && !mTextMode && mScreen != nullptr &&
        !EFI_ERROR(UiPollPointer(&pointer, &mScreen->BackBuffer)) && pointer.PrimaryClick != 0) {
      pointer.PrimaryClick = 0;
      if (Dialog.Dropdown != nullptr) {
        // A click where the pop-up would stand opens it, as TAB does.
        const UI_RECT rect = UiDropdownPopupRect(Dialog.Dropdown, Dialog.BoxRow);
        if (pointer.X >= UI_DROPDOWN_BOX_COLUMN && pointer.X < UI_POPUP_COLUMN + rect.Width &&
            pointer.Y >= rect.Row && pointer.Y < rect.Row + rect.Height) {
          *Key = {0, CHAR_TAB};
          return TRUE;
        }
      }
    }
    UiWaitForInput(TRUE);  // a key, pointer input or the next tick
    if (UiReadKey(Key) && (Key->ScanCode != 0 || Key->UnicodeChar != 0)) return TRUE;
  }
}

VOID OpenDropdown(InputDialog& Dialog) {
  UI_DROPDOWN* dropdown = Dialog.Dropdown;
  const UINTN index = mTextMode ? dropdown->Current : UiRunDropdownPopup(dropdown, Dialog.BoxRow);
  // An index outside the list is taken as no choice: with 3 items, 0 to 2 are accepted. Without a
  // callback Current stays as it is, too.
  if (dropdown->OnSelect != nullptr && index < UiChoiceCount(dropdown->Items)) {
    dropdown->OnSelect(dropdown->Items[index]->Value);
    dropdown->Current = static_cast<UINT16>(index);
  }
}

// A key either ends the dialog, is ignored through continue, or changes the page and falls through
// to the redraw at the bottom. The timeout and a hot key return without writing Length or String.
EFI_STATUS RunLoop(InputDialog& Dialog, UINT16* Length, CHAR16** String) {
  for (;;) {
    EFI_INPUT_KEY key = {};
    if (!WaitForKey(Dialog, &key)) return EFI_TIMEOUT;
    // Without a list, typing anything but a blank or backspace enables touch, which RunInput had
    // set to be ignored.
    if (Dialog.WithList) UiReleasePointerService();
    else if (key.UnicodeChar != kBlank && key.UnicodeChar != CHAR_BACKSPACE) SetTouchMode(SETUP_UI_TOUCH_MODE_ENABLED);

    // Enter and Esc are tested ahead of the hot keys, so a hot-key entry for the plain keys has no
    // effect.
    if (key.ScanCode == 0 && key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      if (!Dialog.WithList) ClearTouchState();
      return UiTextEntryResult(&Dialog.Entry, Length, String);
    }
    // Dialogs without a list also require a zero character here; those with a list accept the scan
    // code alone.
    if (key.ScanCode == SCAN_ESC && (Dialog.WithList || key.UnicodeChar == 0)) {
      if (!Dialog.WithList) ClearTouchState();
      *Length = 0;
      *String = nullptr;
      return EFI_ABORTED;
    }
    // Typing alters just the field, so the partial redraw is enough unless the drop-down was
    // opened.
    BOOLEAN whole = FALSE;
    // Backspace also comes before the hot keys and cannot serve as one.
    if (key.UnicodeChar == CHAR_BACKSPACE) {
      UiTextEntryRemoveLast(&Dialog.Entry);
    } else if (IsHotKey(Dialog, key) && !mTextMode) {
      *Dialog.HotKeyPressed = key;
      // The status is the same as for Enter; the caller tells them apart by *HotKeyPressed.
      return EFI_SUCCESS;
    } else if (key.UnicodeChar == CHAR_TAB) {
      // TAB is not added to the text, even when there is no drop-down to open.
      if (Dialog.Dropdown == nullptr || mTextMode) continue;
      OpenDropdown(Dialog);
      whole = TRUE;
    } else if (key.UnicodeChar != 0) {
      // A refused character leaves the page unchanged, so it is not drawn again.
      if (!UiTextEntryAppend(&Dialog.Entry, key.UnicodeChar)) continue;
    } else {
      continue;
    }
    // Taken back after the release that followed the key, before the page is shown.
    if (Dialog.WithList) UiClaimPointerService();
    Show(Dialog, whole);
  }
}

EFI_STATUS RunInput(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, LIST_ENTRY* HotKeys,
                    EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password, UINT16 MaxLength, UI_DROPDOWN** Dropdown,
                    BOOLEAN WithList, UINT16* Length, CHAR16** String, UINT16 Timeout) {
  if (Length == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  InputDialog dialog = {};
  dialog.Title = Title;
  dialog.Image = Image;
  dialog.Lines = Lines;
  dialog.HotKeys = HotKeys;
  dialog.HotKeyPressed = HotKeyPressed;
  dialog.WithList = WithList;
  if (WithList && Dropdown != nullptr && *Dropdown != nullptr && UiChoiceCount((*Dropdown)->Items) != 0)
    dialog.Dropdown = *Dropdown;
  UiBeginDialog(&dialog.Session, mTextMode ? 0 : Timeout);
  EFI_STATUS status = UiTextEntryInit(&dialog.Entry, Password, MaxLength);
  UI_TEXT_PAGE_SAVE* textSave = nullptr;
  if (!EFI_ERROR(status)) {
    if (mTextMode) {
      textSave = UiBeginTextPage();
    } else {
      if (!WithList) SetTouchMode(SETUP_UI_TOUCH_MODE_IGNORED);
      else UiClaimPointerService();
      UiLoadDialogImage(Image, &dialog.Picture);
      UiRenderTextLines(Lines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &dialog.LinesBlock);
      if (dialog.Dropdown != nullptr && mScreen != nullptr)
        UiRenderDialogString(dialog.Dropdown->Label, mScreen->StatementColours[0], &dialog.Label);
    }
    Show(dialog, TRUE);
    status = RunLoop(dialog, Length, String);
  }
  if (WithList) UiReleasePointerService();
  if (mTextMode) UiHideTextCursor();
  UiEndTextPage(textSave);
  UiTextEntryFree(&dialog.Entry);
  UiFreeBitmap(&dialog.Picture);
  UiFreeBitmap(&dialog.LinesBlock);
  UiFreeBitmap(&dialog.Label);
  UiEndDialog(&dialog.Session);
  return status;
}

}  // namespace

// The variant without a list: no drop-down is passed and WithList is FALSE, which selects the
// touch-mode handling.
EFI_STATUS EFIAPI UiInputStringFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                    LIST_ENTRY* HotKeys, EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                    UINT16 MaxLength, UINT16* Length, CHAR16** String, UINT16 Timeout) {
  return RunInput(Title, Image, Lines, HotKeys, HotKeyPressed, Password, MaxLength, nullptr, FALSE, Length, String,
                  Timeout);
}

// WithList is TRUE even if Dropdown is null or empty, so the pointer service is used in that case
// as well.
EFI_STATUS EFIAPI UiInputStringWithListFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                            LIST_ENTRY* HotKeys, EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                            UINT16 MaxLength, UI_DROPDOWN** Dropdown, UINT16* Length,
                                            CHAR16** String, UINT16 Timeout) {
  return RunInput(Title, Image, Lines, HotKeys, HotKeyPressed, Password, MaxLength, Dropdown, TRUE, Length, String,
                  Timeout);
}

// Passes no hot keys and a timeout of 0.
EFI_STATUS EFIAPI UiInputString(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, BOOLEAN Password,
                                UINT16 MaxLength, UINT16* Length, CHAR16** String) {
  return UiInputStringFull(Title, Image, Lines, nullptr, nullptr, Password, MaxLength, Length, String, 0);
}

// The two reserved arguments are dropped; they keep the later ones at their positions.
EFI_STATUS EFIAPI UiInputStringEx(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                  UINT64 /*Reserved1*/, UINT64 /*Reserved2*/, BOOLEAN Password, UINT16 MaxLength,
                                  UINT16* Length, CHAR16** String) {
  return UiInputString(Title, Image, Lines, Password, MaxLength, Length, String);
}

// The counterpart of UiInputString for the list family, also without hot keys and with a timeout
// of 0.
EFI_STATUS EFIAPI UiInputStringWithList(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                        BOOLEAN Password, UINT16 MaxLength, UI_DROPDOWN** Dropdown, UINT16* Length,
                                        CHAR16** String) {
  return UiInputStringWithListFull(Title, Image, Lines, nullptr, nullptr, Password, MaxLength, Dropdown, Length,
                                   String, 0);
}

EFI_STATUS EFIAPI UiInputStringWithListEx(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                          UINT64 /*Reserved1*/, UINT64 /*Reserved2*/, BOOLEAN Password,
                                          UINT16 MaxLength, UI_DROPDOWN** Dropdown, UINT16* Length, CHAR16** String) {
  return UiInputStringWithList(Title, Image, Lines, Password, MaxLength, Dropdown, Length, String);
}
