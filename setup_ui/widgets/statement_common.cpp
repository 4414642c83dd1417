// What every statement class shares: allocation and release of the header, the text-mode
// line, the hit id and the geometry of statement bitmaps; the header-only marker class.
#include <stddef.h>

#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/widgets/statement_classes.h"

// UiStatementImages views the header from NormalImage on as a UI_STATE_IMAGES, so each field must
// sit at the same distance from NormalImage as in that record. Reordering or inserting a field in
// only one of the two structs stops the build here instead of handing the drawing code the wrong
// bitmap.
static_assert(offsetof(UI_STATEMENT, SelectedImage) - offsetof(UI_STATEMENT, NormalImage) ==
              offsetof(UI_STATE_IMAGES, SelectedImage));
static_assert(offsetof(UI_STATEMENT, HoverImage) - offsetof(UI_STATEMENT, NormalImage) ==
              offsetof(UI_STATE_IMAGES, HoverImage));
static_assert(offsetof(UI_STATEMENT, GreyedImage) - offsetof(UI_STATEMENT, NormalImage) ==
              offsetof(UI_STATE_IMAGES, GreyedImage));
static_assert(offsetof(UI_STATEMENT, HitMap) - offsetof(UI_STATEMENT, NormalImage) ==
              offsetof(UI_STATE_IMAGES, HitMap));
static_assert(offsetof(UI_STATEMENT, TextLine) - offsetof(UI_STATEMENT, NormalImage) ==
              offsetof(UI_STATE_IMAGES, TextLine));

UI_STATE_IMAGES* UiStatementImages(UI_STATEMENT* Statement) {
  return reinterpret_cast<UI_STATE_IMAGES*>(&Statement->NormalImage);
}

// Size covers the whole class object, whose first member is the header. The zero fill counts: null
// pictures mean not yet drawn, a null TextLine is allocated on first use, and a hit id of 0 means
// not yet registered.
UI_STATEMENT* UiAllocateStatement(UINTN Size, UINT8 Opcode) {
  auto* statement = static_cast<UI_STATEMENT*>(AllocateZeroPool(Size));
  if (statement != nullptr) statement->Opcode = Opcode;
  return statement;
}

VOID UiReleaseStatementImages(UI_STATEMENT* Statement) {
  UiFreeBitmap(&Statement->NormalImage);
  UiFreeBitmap(&Statement->SelectedImage);
  UiFreeBitmap(&Statement->HoverImage);
  UiFreeBitmap(&Statement->GreyedImage);
  UiFreeBitmap(&Statement->HitMap);
}

// The freed TextLine pointer is not cleared, so the object must be freed next and not rendered
// again.
VOID UiReleaseStatementHeader(UI_STATEMENT* Statement) {
  UiReleaseStatementImages(Statement);
  FreePool(Statement->TextLine);
}

EFI_STATUS UiSetTextLinePrompt(UI_STATEMENT* Statement, const CHAR16* Prompt) {
  if (Statement->TextLine == nullptr) {
    Statement->TextLine = static_cast<CHAR16*>(AllocatePool(UI_TEXT_LINE_LENGTH * sizeof(CHAR16)));
    if (Statement->TextLine == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  // The length is in bytes. Refilling all 80 characters also wipes a value written behind the
  // previous prompt, so callers write the value after the prompt.
  SetMem16(Statement->TextLine, UI_TEXT_LINE_LENGTH * sizeof(CHAR16), u' ');
  UiWriteTextLine(Statement, 0, Prompt);
  return EFI_SUCCESS;
}

EFI_STATUS UiSetTextLinePromptBeforeValue(UI_STATEMENT* Statement, const CHAR16* Prompt) {
  const EFI_STATUS status = UiSetTextLinePrompt(Statement, Prompt);
  if (EFI_ERROR(status)) return status;
  constexpr UINT32 kEllipsisLength = 3;
  if (TextColumns(Prompt) <= UI_TEXT_PROMPT_WIDTH) return EFI_SUCCESS;
  // Too long for the room before the value: cut, with "..." saying so.
  TextBlankCells(Statement->TextLine, UI_TEXT_PROMPT_WIDTH - kEllipsisLength, UI_TEXT_LINE_LENGTH, UI_TEXT_LINE_LENGTH);
  UiWriteTextLine(Statement, UI_TEXT_PROMPT_WIDTH - kEllipsisLength, u"...");
  return EFI_SUCCESS;
}

UINT32 UiWriteTextLine(UI_STATEMENT* Statement, UINT32 Column, const CHAR16* Text) {
  if (Statement->TextLine == nullptr || Text == nullptr) return Column;
  for (; *Text != 0; ++Text) {
    const UINT32 width = TextPutCell(Statement->TextLine, Column, UI_TEXT_LINE_LENGTH, *Text);
    if (width == 0) break;
    Column += width;
  }
  return Column;
}

UINT32 UiStatementHitId(UI_STATEMENT* Statement, UINT32* HitId) {
  // The caller keeps the id in its own object, so redraws reuse it. A registration that returned 0
  // is tried again on the next call.
  if (*HitId == 0) *HitId = UiRegisterHitTarget(Statement);
  return *HitId;
}

VOID UiReleaseStatementHitId(UINT32* HitId) {
  UiReleaseHitTarget(*HitId);
  *HitId = 0;
}

// Without a screen the constant content rectangle supplies the width.
UINT32 UiStatementWidth() { return mScreen != nullptr ? mScreen->ContentRect.Width : UI_CONTENT_RECT.Width; }

BOOLEAN UiIsBlank(const CHAR16* Text) {
  if (Text == nullptr) return TRUE;
  for (; *Text != 0; ++Text) {
    if (*Text != u' ') return FALSE;
  }
  return TRUE;
}

namespace {

EFI_STATUS EFIAPI CreateMarker(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE) {
  *Statement = UiAllocateStatement(sizeof(UI_STATEMENT), Opcode[0]);
  return *Statement != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

}  // namespace

const UI_STATEMENT_CLASS mMarkerClass = {CreateMarker};

UI_STATE_COLOURS UiStateColours(UI_VISUAL_STATE State) {
  // State indexes the colour table directly and is not range checked.
  const UI_COLOUR_PAIR& pair = UI_STATEMENT_COLOURS[State];
  return {UiPixel(pair.Foreground), UiPixel(pair.Background)};
}

UI_BITMAP* UiStateImage(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  switch (State) {
    case UiStateHovered:
      return &Statement->HoverImage;
    case UiStateSelected:
      return &Statement->SelectedImage;
    default:
      return &Statement->NormalImage;
  }
}

const UI_BITMAP* UiStateHelpIcon(UI_VISUAL_STATE State) {
  if (mScreen == nullptr) return nullptr;
  return &mScreen->HelpIconFrames[State == UiStateNormal ? 0 : 1];
}

EFI_STATUS UiAllocateFilledBitmap(UI_BITMAP* Bitmap, UINT32 Height, UINT32 Width, UINT32 Colour) {
  // The old pixels go first, so a redraw does not leak them; if the allocation then fails, the
  // previous picture is lost too.
  UiFreeBitmap(Bitmap);
  const EFI_STATUS status = UiAllocateBitmap(Bitmap, Height, Width);
  if (EFI_ERROR(status)) return status;
  UiFillRect(Bitmap, 0, 0, Height, Width, Colour);
  return EFI_SUCCESS;
}

VOID UiFetchString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, CHAR16** Text) {
  FreePool(*Text);
  if (Id != 0) *Text = HiiGetString(HiiHandle, Id, nullptr);
}
