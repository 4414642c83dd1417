// The reduced password prompt (slot 7): the title and a masked field, nothing else. Keys
// typed ahead are kept. Text mode uses the ordinary string input.
#include "lib/globals.h"
#include "uefi/protocol/simple_text.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/input_field.h"
#include "setup_ui/dialogs/text_entry.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"

namespace {

// Reads a password on a page that is drawn anew after each accepted key. UiInputPassword opens the
// dialog session, the entry buffer and the pointer claim around RunPrompt, which loops until Enter
// or Esc. The loop also polls the pointer and uses mTickCounter to put pointer movement ahead of
// key reading.
constexpr UINT32 kFieldGap = 20;
// Loaded into mTickCounter whenever a pointer poll succeeds.
constexpr UINT8 kPointerTicks = 3;

VOID ShowPrompt(const CHAR16* Title, const UI_TEXT_ENTRY& Entry) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UiPlaceDialogTitle(page, Title);
  UI_BITMAP field = {};
  UiBuildInputField(UiTextEntryShown(&Entry), &field);
  UI_STACK_PART part = {&field, UI_DIALOG_CONTENT_COLUMN, kFieldGap, 0, 0};
  UiStackParts(&part, 1);
  UiPlaceOnPage(page, &field, part.Row, part.Column);
  UiFreeBitmap(&field);
  UiPresentDialogPage(FALSE);
}

EFI_STATUS RunPrompt(const CHAR16* Title, UI_TEXT_ENTRY& Entry, UINT16* Length, CHAR16** String) {
  UI_POINTER_STATE& pointer = *UiDialogPointer();
  ShowPrompt(Title, Entry);
  for (;;) {
    EFI_INPUT_KEY key = {};
    if (mTickCounter != 0) {
      if (mScreen != nullptr && !EFI_ERROR(UiPollPointer(&pointer, &mScreen->BackBuffer))) mTickCounter = kPointerTicks;
      UiWaitForInput(FALSE);
      continue;
    }
    if (!UiReadKey(&key)) {
      if (mScreen != nullptr && !EFI_ERROR(UiPollPointer(&pointer, &mScreen->BackBuffer))) mTickCounter = kPointerTicks;
      UiWaitForInput(mTickCounter == 0);
      continue;
    }
    if (key.ScanCode == 0 && key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      return UiTextEntryResult(&Entry, Length, String);
    }
    if (key.ScanCode == SCAN_ESC) {
      *Length = 0;
      *String = nullptr;
      return EFI_ABORTED;
    }
    if (key.UnicodeChar == CHAR_BACKSPACE) UiTextEntryRemoveLast(&Entry);
    else if (key.UnicodeChar == 0 || !UiTextEntryAppend(&Entry, key.UnicodeChar)) continue;
    ShowPrompt(Title, Entry);
  }
}

}  // namespace

EFI_STATUS EFIAPI UiInputPassword(const CHAR16* Title, UINT16 MaxLength, UINT16* Length, CHAR16** String) {
  if (Length == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  // Preparing the screen decides between text console and graphics: as the first dialog of
  // a boot the prompt would otherwise draw on a display the console request replaced.
  UiPrepareScreen(FALSE);
  if (mTextMode) return UiInputString(Title, nullptr, nullptr, TRUE, MaxLength, Length, String);
  UI_DIALOG_SESSION session = {};
  UiBeginDialog(&session, 0, FALSE);
  UI_TEXT_ENTRY entry = {};
  EFI_STATUS status = UiTextEntryInit(&entry, TRUE, MaxLength);
  BOOLEAN claimed = FALSE;
  if (!EFI_ERROR(status)) {
    claimed = UiClaimPointerService();
    if (claimed) UiStartTickTimer();
    status = RunPrompt(Title, entry, Length, String);
  }
  if (claimed) {
    UiReleasePointerService();
    UiStopTickTimer();
  }
  UiTextEntryFree(&entry);
  UiEndDialog(&session);
  return status;
}
