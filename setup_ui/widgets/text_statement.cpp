// TEXT: a line of text with an optional second text at the value column. A text with a
// help string can take the focus and shows its help icon.
#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "uefi/ifr.h"

namespace {

// Builds text statements and draws their three visual states in one pass. RenderText refreshes the
// strings, decides from the help string whether the line is selectable and has RenderTextState
// draw each state; the normal state also leaves the help position that ShowTextHelp reads later. A
// normal image that exists stands for the complete set, which is why a failed pass releases the
// images it has already drawn.
constexpr UINT32 kExtraRows = 10;
constexpr UINT32 kTextRow = 5;
constexpr UINT32 kIconGap = 10;
constexpr UI_VISUAL_STATE kStates[] = {UiStateNormal, UiStateHovered, UiStateSelected};

// Header must stay first for the pointer casts. HelpColumn and HelpRow are taken from the normal
// image and serve the other states too.
struct UI_TEXT_STATEMENT {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  UI_TEXT TextTwo;
  EFI_STRING_ID HelpId;
  CHAR16* HelpText;
  UINT32 HelpColumn;
  UINT32 HelpRow;
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
};

UINT16 ReadUint16(const UINT8* Bytes) { return static_cast<UINT16>(Bytes[0] | (Bytes[1] << 8)); }

EFI_STATUS EFIAPI CreateText(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  // The ids below are read from bytes 2 to 7, so the length is checked against the full
  // EFI_IFR_TEXT first.
  if (Opcode[0] != EFI_IFR_TEXT_OP || (Opcode[1] & EFI_IFR_LENGTH_MASK) < sizeof(EFI_IFR_TEXT)) return EFI_UNSUPPORTED;
  auto* text = reinterpret_cast<UI_TEXT_STATEMENT*>(UiAllocateStatement(sizeof(UI_TEXT_STATEMENT), Opcode[0]));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  text->Prompt.StringId = ReadUint16(Opcode + 2);
  text->HelpId = ReadUint16(Opcode + 4);
  text->TextTwo.StringId = ReadUint16(Opcode + 6);
  text->HiiHandle = HiiHandle;
  *Statement = &text->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyText(UI_STATEMENT* Statement) {
  auto* text = reinterpret_cast<UI_TEXT_STATEMENT*>(Statement);
  UiResetText(&text->Prompt);
  UiResetText(&text->TextTwo);
  FreePool(text->Prompt.Text);
  FreePool(text->TextTwo.Text);
  FreePool(text->HelpText);
  UiReleaseStatementHitId(&text->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(text);
}

// Draws one state's image; the hit map is made with the normal one.
EFI_STATUS RenderTextState(UI_TEXT_STATEMENT* Text, UI_VISUAL_STATE State, BOOLEAN Selectable, BOOLEAN HasTextTwo) {
  UI_STATEMENT* statement = &Text->Header;
  const UINT32 width = UiStatementWidth();
  const UI_BITMAP* icon = UiStateHelpIcon(State);
  // A line that cannot be selected is drawn in normal colours even for the selected state, so it
  // does not look focused.
  const UI_STATE_COLOURS colours = UiStateColours(State == UiStateSelected && !Selectable ? UiStateNormal : State);
  UINT32 wrapWidth = width;
  if (HasTextTwo) {
    const UINT32 iconWidth = icon != nullptr ? icon->Width : 0;
    const UINT32 reserved = iconWidth + kIconGap;
    // The prompt must end before the second text, with room for the icon and its gap. With the
    // value column at 400 and an icon 24 wide it wraps at 400 - 34 = 366. The comparison keeps the
    // unsigned subtraction from wrapping around in a narrow layout.
    wrapWidth = UiValueColumn(width) > reserved ? UiValueColumn(width) - reserved : 1;
  }
  if (EFI_ERROR(UiWrapText(&Text->Prompt, &colours.Foreground, &colours.Background, wrapWidth, 0))) {
    return EFI_UNSUPPORTED;
  }
  UI_BITMAP* image = UiStateImage(statement, State);
  const UINT32 background = UiPixelValue(colours.Background);
  if (EFI_ERROR(UiAllocateFilledBitmap(image, Text->Prompt.Image.Height + kExtraRows, width, background))) {
    return EFI_UNSUPPORTED;
  }
  UiCopyBitmap(image, &Text->Prompt.Image, kTextRow, 0);
  if (Selectable) {
    UINT32 column = 0;
    UINT32 row = 0;
    // No hit map is passed, as it is allocated only after this call; the icon's area is marked
    // further down from the returned position.
    UiPlaceIcon(image, Text->HelpText, background, icon, nullptr, 0, &column, &row);
    if (State == UiStateNormal) {
      Text->HelpColumn = column;
      Text->HelpRow = row;
      const UINT32 id = UiStatementHitId(statement, &Text->HitId);
      // The body code fills the whole map first and the help code then overwrites the icon's
      // rectangle; the other way round the icon would be lost. A hit map that cannot be made does
      // not fail the picture.
      if (!EFI_ERROR(
              UiAllocateFilledBitmap(&statement->HitMap, image->Height, width, UiHitCode(id, UI_HIT_PART_BODY))) &&
          icon != nullptr) {
        UiFillRect(&statement->HitMap, row, column, icon->Height, icon->Width, UiHitCode(id, UI_HIT_PART_HELP));
      }
    }
  }
  if (HasTextTwo) {
    // The second text ignores hovering: it changes colour only when a selectable line is selected.
    const UI_STATE_COLOURS valueColours =
        UiStateColours(State == UiStateSelected && Selectable ? UiStateSelected : UiStateNormal);
    if (!EFI_ERROR(UiRenderText(&Text->TextTwo, &valueColours.Foreground, &valueColours.Background, nullptr, FALSE,
                                UI_TEXT_FACTOR))) {
      UiCopyBitmap(image, &Text->TextTwo.Image, kTextRow, UiValueColumn(width));
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RenderText(UI_STATEMENT* Statement) {
  auto* text = reinterpret_cast<UI_TEXT_STATEMENT*>(Statement);
  UI_STATE_IMAGES* images = UiStatementImages(Statement);
  UiRefreshText(text->HiiHandle, &text->Prompt, images);
  if (text->TextTwo.StringId != 0) UiRefreshText(text->HiiHandle, &text->TextTwo, images);
  const BOOLEAN hasTextTwo = !UiIsBlank(text->TextTwo.Text);
  if (mTextMode) {
    if (Statement->TextLine != nullptr) return EFI_SUCCESS;
    const EFI_STATUS status = hasTextTwo ? UiSetTextLinePromptBeforeValue(Statement, text->Prompt.Text)
                                         : UiSetTextLinePrompt(Statement, text->Prompt.Text);
    if (!EFI_ERROR(status) && hasTextTwo) UiWriteTextLine(Statement, UI_TEXT_VALUE_COLUMN, text->TextTwo.Text);
    return status;
  }
  if (Statement->NormalImage.Pixels != nullptr) return EFI_SUCCESS;
  UiFetchString(text->HiiHandle, text->HelpId, &text->HelpText);
  const BOOLEAN selectable = !UiIsBlank(text->HelpText);
  if (selectable)
    Statement->Flags |= UI_STATEMENT_QUESTION;
  else
    Statement->Flags &= static_cast<UINT8>(~UI_STATEMENT_QUESTION);
  for (UI_VISUAL_STATE state : kStates) {
    const EFI_STATUS status = RenderTextState(text, state, selectable, hasTextTwo);
    if (EFI_ERROR(status)) {
      UiReleaseStatementImages(Statement);
      return status;
    }
  }
  return EFI_SUCCESS;
}

// RenderText has already drawn the hovered and selected images, so this slot has no work left but
// still reports success.
EFI_STATUS EFIAPI RenderNothing(UI_STATEMENT*) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI ShowTextHelp(UI_STATEMENT* Statement) {
  auto* text = reinterpret_cast<UI_TEXT_STATEMENT*>(Statement);
  return UiShowStatementHelp(Statement, text->HelpText, text->HelpColumn, text->HelpRow);
}

// Either output pointer may be null and is then skipped. The storage name is set to null, and the
// GUID argument is left untouched.
EFI_STATUS EFIAPI GetTextInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName, EFI_GUID*) {
  if (PromptId != nullptr) *PromptId = reinterpret_cast<UI_TEXT_STATEMENT*>(Statement)->Prompt.StringId;
  if (StorageName != nullptr) *StorageName = nullptr;
  return EFI_SUCCESS;
}

}  // namespace

const UI_STATEMENT_CLASS mTextClass = {CreateText, DestroyText, nullptr,      RenderText, RenderNothing,
                                       nullptr,    nullptr,     ShowTextHelp, GetTextInfo};
