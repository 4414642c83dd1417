// ShowPageAndWait (slot 1): a page with the system-information form of the setup, waiting
// for Enter, Esc or the Esc button. It arms a setup session, so that the form sets exist.
#include "lib/globals.h"
#include "uefi/protocol/simple_text.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/esc_button.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_layout.h"

namespace {

constexpr UINT16 kInfoFormSetClass = 193;
constexpr UINT16 kInfoSubClass = 0;
constexpr UINT16 kInfoFormId = 2;
constexpr UINT32 kBandHeight = UI_PAGE_BAND_BOTTOM + 1 - UI_PAGE_BAND_TOP;

UI_FORM* FindInfoForm() {
  for (UINT32 i = 0; i < mFormSetCount; ++i)
    if (mFormSets[i] != nullptr && mFormSets[i]->Class == kInfoFormSetClass && mFormSets[i]->SubClass == kInfoSubClass)
      return UiFindForm(mFormSets[i], kInfoFormId);
  return nullptr;
}

VOID ShowGraphics(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_TEXT_LINE** MoreLines,
                  const UI_FORM* Form) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UI_BITMAP picture = {}, lines = {}, more = {}, esc = {};
  UiLoadDialogImage(Image, &picture);
  const UI_BITMAP empty = {};
  UiRenderTextLines(Lines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &lines);
  UiRenderTextLines(MoreLines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &more);
  UI_BITMAP form = Form != nullptr ? Form->VisualPage : empty;
  UI_STACK_PART parts[] = {
      {&picture, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
      {&lines, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
      {&form, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
      {&more, UI_DIALOG_CONTENT_COLUMN, 0, 0, 0},
  };
  constexpr UINTN count = sizeof(parts) / sizeof(parts[0]);
  if (UiStackedHeight(parts, count) > UI_DIALOG_HEIGHT_BUDGET) {
    // A form taller than the page shows as much of its top as the page band holds beside
    // the other parts, which all keep their place under the title.
    const UINT32 others = picture.Height + lines.Height + more.Height;
    form.Height = kBandHeight > others ? kBandHeight - others : 0;
    UiStackPartsAt(parts, count, UI_PAGE_BAND_TOP);
  } else {
    UiStackParts(parts, count);
  }
  UiPlaceDialogTitle(page, Title);
  for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, part.Column);
  UiBuildEscButton(&esc);
  UiPlaceEscButton(page, &esc);
  UiPresentDialogPage(FALSE);
  UiFreeBitmap(&picture);
  UiFreeBitmap(&lines);
  UiFreeBitmap(&more);
  UiFreeBitmap(&esc);
}

VOID ShowText(const CHAR16* Title, UI_TEXT_LINE** Lines, UI_TEXT_LINE** MoreLines, const UI_FORM* Form) {
  UiClearTextPage();
  UINT32 row = UiPutTitleAndLines(Title, Lines, UI_TEXT_PAGE_WIDTH, TRUE);
  // TextPage is one flat array without line breaks: line i starts at i * UI_FORM_TEXT_WIDTH.
  // Without a form the row does not move and MoreLines follow Lines directly.
  for (UINT32 i = 0; Form != nullptr && Form->TextPage != nullptr && i < Form->TextLineCount; ++i)
    UiPutText(row++, 0, Form->TextPage + static_cast<UINTN>(i) * UI_FORM_TEXT_WIDTH, UI_FORM_TEXT_WIDTH);
  UiPutTextLines(MoreLines, row, 0, UI_TEXT_PAGE_WIDTH, TRUE);
  UiPresentTextPage();
}

BOOLEAN EscButtonClicked(UI_POINTER_STATE* Pointer) {
  if (mTextMode || mScreen == nullptr || EFI_ERROR(UiPollPointer(Pointer, &mScreen->BackBuffer))) return FALSE;
  const BOOLEAN click = Pointer->PrimaryClick != 0;
  Pointer->PrimaryClick = 0;
  return click && UiOnEscButton(Pointer->X, Pointer->Y);
}

}  // namespace

EFI_STATUS EFIAPI UiShowPageAndWait(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                    UINT64 /*Reserved*/, UI_TEXT_LINE** MoreLines) {
  UiPrepareScreen(TRUE);
  UI_FORM* form = FindInfoForm();
  if (form != nullptr) UiLayoutForm(form);
  UI_TEXT_PAGE_SAVE* textSave = nullptr;
  BOOLEAN claimed = FALSE;
  if (mTextMode) {
    textSave = UiBeginTextPage();
    ShowText(Title, Lines, MoreLines, form);
  } else {
    ShowGraphics(Title, Image, Lines, MoreLines, form);
    claimed = UiClaimPointerService();
    UiStartTouch();
  }
  UI_POINTER_STATE* pointer = UiDialogPointer();
  for (;;) {
    if (EscButtonClicked(pointer)) break;
    EFI_INPUT_KEY key = {};
    if (!UiReadKey(&key)) {
      UiWaitForInput(TRUE);
      continue;
    }
    if ((key.ScanCode == 0 && key.UnicodeChar == CHAR_CARRIAGE_RETURN) || key.ScanCode == SCAN_ESC) break;
  }
  if (claimed) UiReleasePointerService();
  UiEndTextPage(textSave);
  return EFI_SUCCESS;
}
