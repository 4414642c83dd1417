// ONE_OF: building the question from its opcode, the statement with its prompt and
// drop-down box, committing a choice, and choosing in text mode.
#include "setup_ui/widgets/one_of.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

constexpr UINT32 kChoiceTextLength = 33;  // characters of the option shown on a text-mode line
// With one line, 5 rows above the prompt and 5 below make up kOneLineExtraRows.
constexpr UINT32 kPromptRow = 5;
constexpr UINT32 kHitMargin = 5;  // rows left out of the hit area at the top and the bottom
constexpr UINT32 kOneLineExtraRows = 10;
constexpr UINT32 kTwoLineExtraRows = 35;
constexpr UINT32 kArrowRow = 2;
// All 64 bits set, which no zero-extended value of 1, 2 or 4 bytes can equal, so the first render
// sees a new value.
constexpr UINT64 kNothingShown = ~0ull;

UI_ONE_OF* AsOneOf(UI_STATEMENT* Statement) { return reinterpret_cast<UI_ONE_OF*>(Statement); }

// Converts raster rows to screen rows, rounding up so that a partial last row still gets space:
// with a factor of 3, 50 raster rows would take 17.
UINT32 TextHeight(const UI_TEXT& Text) { return (Text.RasterHeight + UI_TEXT_FACTOR - 1) / UI_TEXT_FACTOR; }

// The option the box shows: the visible one holding Value, else the first visible one.
UI_OPTION* ShownOption(UI_ONE_OF* OneOf) {
  if (OneOf->OptionCount == 0) return nullptr;
  const UINT32 index = UiFindOptionIndex(OneOf, OneOf->Value);
  // An index equal to OptionCount means that no option holds the value. The caller must cope with
  // NULL, which stands for an empty list.
  return OneOf->Options[index < OneOf->OptionCount ? index : 0];
}

VOID WriteTextLine(UI_ONE_OF* OneOf) {
  UI_STATEMENT* statement = &OneOf->Header;
  if (EFI_ERROR(UiSetTextLinePromptBeforeValue(statement, OneOf->Prompt.Text))) return;
  UI_OPTION* shown = ShownOption(OneOf);
  if (shown == nullptr || shown->TextLine == nullptr) return;
  TextCopyCells(statement->TextLine + UI_TEXT_VALUE_COLUMN, shown->TextLine,
                velk::min(kChoiceTextLength, UI_TEXT_LINE_LENGTH - UI_TEXT_VALUE_COLUMN));
}

// The drop-down box with the shown option's text and the arrow.
EFI_STATUS DrawBox(UI_ONE_OF* OneOf, UI_BITMAP* Box) {
  UI_OPTION* shown = ShownOption(OneOf);
  // Two rows more than the text leave one row above and one below it. An empty list borrows the
  // height of the prompt so that the box still has a size.
  const UINT32 textHeight = shown != nullptr ? shown->NormalText.Height : TextHeight(OneOf->Prompt);
  if (EFI_ERROR(UiAllocateBitmap(Box, textHeight + 2, OneOf->BoxWidth))) return EFI_UNSUPPORTED;
  UiDrawBox(Box, TRUE, nullptr, nullptr);
  UiDrawBoxBase(Box);
  if (shown != nullptr) UiBlendBitmap(Box, &shown->NormalText, 1, 1);
  // The arrow goes into the margin that RenderState added to the right of the widest option text.
  UiBlendBitmap(Box, &mDropArrowImage, kArrowRow, OneOf->BoxWidth - UI_ONE_OF_BOX_MARGIN);
  return EFI_SUCCESS;
}

// Draws one state in layers: prompt and box on a transparent image, then the background colour
// beneath, then the help icon. On an error the image may be half drawn; RenderOneOf frees it.
EFI_STATUS RenderState(UI_ONE_OF* OneOf, UI_VISUAL_STATE State) {
  UI_STATEMENT* statement = &OneOf->Header;
  const UI_STATE_COLOURS colours = UiStateColours(State);
  if (EFI_ERROR(UiRenderText(&OneOf->Prompt, &colours.Foreground, &colours.Background, nullptr, FALSE,
                             UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  UINT32 boxWidth = UI_ONE_OF_MIN_BOX_WIDTH;
  // Measures every option in all three states, not just the shown one, so the box keeps its width
  // when the choice or the state changes. Texts 80 and 120 columns wide give 120 plus the margin,
  // if the minimum is smaller.
  for (UINT32 i = 0; i < OneOf->OptionCount; ++i) {
    const UI_OPTION* option = OneOf->Options[i];
    const UI_BITMAP* images[] = {&option->NormalText, &option->HoverText, &option->SelectedText};
    for (const UI_BITMAP* image : images) boxWidth = image->Width > boxWidth ? image->Width : boxWidth;
  }
  OneOf->BoxWidth = boxWidth + UI_ONE_OF_BOX_MARGIN;
  // Either a wide prompt or a wide box moves the box to a line of its own, at column 0 instead of
  // the value column.
  OneOf->TwoLines = OneOf->Prompt.Image.Width > UI_VALUE_TWO_LINE_WIDTH || OneOf->BoxWidth > UI_ONE_OF_TWO_LINE_BOX_WIDTH;
  const UINT32 width = UiStatementWidth();
  const UINT32 height = (OneOf->TwoLines ? kTwoLineExtraRows : kOneLineExtraRows) + TextHeight(OneOf->Prompt);
  UI_BITMAP* image = UiStateImage(statement, State);
  if (EFI_ERROR(UiAllocateFilledBitmap(image, height, width, UI_COLOUR_TRANSPARENT))) return EFI_UNSUPPORTED;
  UiCopyBitmap(image, &OneOf->Prompt.Image, kPromptRow, 0);
  UI_BITMAP box = {};
  if (EFI_ERROR(DrawBox(OneOf, &box))) return EFI_UNSUPPORTED;
  if (OneOf->TwoLines) UiCopyBitmap(image, &box, UI_ONE_OF_TWO_LINE_BOX_ROW, 0);
  else UiCopyBitmap(image, &box, UI_ONE_OF_BOX_ROW, UiValueColumn(width));
  UiFreeBitmap(&box);
  // The background is laid under the finished picture: a filled bitmap takes the picture on top
  // and replaces it. The old pixels are freed before the structure is overwritten, or they would
  // be lost.
  const UINT32 background = UiPixelValue(colours.Background);
  if (background != UI_COLOUR_TRANSPARENT) {
    UI_BITMAP filled = {};
    if (EFI_ERROR(UiAllocateFilledBitmap(&filled, height, width, background))) return EFI_UNSUPPORTED;
    UiBlendBitmap(&filled, image, 0, 0);
    UiFreeBitmap(image);
    *image = filled;
  }
  UI_BITMAP* hitMap = &statement->HitMap;
  UINT32 column = 0;
  UINT32 row = 0;
  // One hit map serves all states, so only the first state drawn builds it and stores the icon's
  // position for ShowOneOfHelp. Later states just draw their icon.
  if (hitMap->Pixels == nullptr) {
    // This comes before the help code is made, since UiStatementHitId is handed the address of the
    // HitId that the help code uses.
    const UINT32 body = UiHitCode(UiStatementHitId(statement, &OneOf->HitId), UI_HIT_PART_BODY);
    if (EFI_ERROR(UiAllocateFilledBitmap(hitMap, height, width, 0))) return EFI_UNSUPPORTED;
    // A prompt 19 rows high on one line gives an image of 29 rows, of which rows 5 to 23 react.
    // The test keeps the unsigned subtraction from wrapping on a very low image.
    if (height > 2 * kHitMargin) UiFillRect(hitMap, kHitMargin, 0, height - 2 * kHitMargin, width, body);
    UiPlaceIcon(image, OneOf->HelpText, background, UiStateHelpIcon(State), hitMap,
                UiHitCode(OneOf->HitId, UI_HIT_PART_HELP), &column, &row);
    OneOf->HelpColumn = static_cast<INT32>(column);
    OneOf->HelpRow = static_cast<INT32>(row);
  } else {
    UiPlaceIcon(image, OneOf->HelpText, background, UiStateHelpIcon(State), nullptr, 0, &column, &row);
  }
  return EFI_SUCCESS;
}

// The selected question keeps the form's one-second refresh running (the pop-up stops it).
VOID RearmRefresh(UI_STATEMENT* Statement) {
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  // The timer event is kept in the first entry of the list; a form with nothing to refresh has no
  // event to arm.
  if (form != nullptr && form->RefreshList != nullptr && form->RefreshCount != 0 && form->RefreshList[0].Event != nullptr) {
    gBS->SetTimer(form->RefreshList[0].Event, TimerPeriodic, UI_REFRESH_INTERVAL);
  }
}

// Brings strings, options and value up to date before it decides whether the cached image still
// holds. The order matters: the option shown so far has to be noted before the list is rebuilt.
EFI_STATUS RenderOneOf(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  UI_ONE_OF* oneOf = AsOneOf(Statement);
  if (State == UiStateSelected) RearmRefresh(Statement);
  UiRefreshText(oneOf->HiiHandle, &oneOf->Prompt, UiStatementImages(Statement));
  UiFetchString(oneOf->HiiHandle, oneOf->HelpId, &oneOf->HelpText);
  // Kept only for comparing pointers further down; it is NULL on the first render, while the list
  // is still empty.
  const UI_OPTION* shownBefore = ShownOption(oneOf);
  if (EFI_ERROR(UiBuildOptionList(oneOf))) return EFI_OUT_OF_RESOURCES;
  // Without storage the value held in the object stays as it is.
  if (oneOf->Storage != nullptr) oneOf->Value = UiReadValue(oneOf->Storage, oneOf->Width);
  if (mTextMode) {
    WriteTextLine(oneOf);
    return Statement->TextLine != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  // A new value, or a condition that hid or showed the shown option, needs new pictures.
  if (oneOf->Value != oneOf->ShownValue || ShownOption(oneOf) != shownBefore) {
    UiReleaseStatementImages(Statement);
    // Recorded together with the release, so the other states are redrawn once each when next
    // needed and then reused.
    oneOf->ShownValue = oneOf->Value;
  }
  if (UiStateImage(Statement, State)->Pixels != nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = RenderState(oneOf, State);
  // Leaves no pixels behind, so the next call draws again instead of taking the failed image for a
  // cached one.
  if (EFI_ERROR(status)) UiFreeBitmap(UiStateImage(Statement, State));
  return status;
}

EFI_STATUS EFIAPI RenderOneOfNormal(UI_STATEMENT* Statement) { return RenderOneOf(Statement, UiStateNormal); }
EFI_STATUS EFIAPI RenderOneOfHover(UI_STATEMENT* Statement) { return RenderOneOf(Statement, UiStateHovered); }
EFI_STATUS EFIAPI RenderOneOfSelected(UI_STATEMENT* Statement) { return RenderOneOf(Statement, UiStateSelected); }

// Reads only the question itself. The options are collected later by UiBuildOptionList, each time
// the statement is rendered or activated, because conditions can hide or show them.
EFI_STATUS EFIAPI CreateOneOf(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  // The flags and question fields read below all lie before data, so this length is enough.
  if ((Opcode[1] & EFI_IFR_LENGTH_MASK) < offsetof(EFI_IFR_ONE_OF, data)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_ONE_OF*>(Opcode);
  UI_ONE_OF* oneOf = AsOneOf(UiAllocateStatement(sizeof(UI_ONE_OF), Opcode[0]));
  if (oneOf == nullptr) return EFI_OUT_OF_RESOURCES;
  oneOf->Header.Flags = UI_STATEMENT_QUESTION;
  oneOf->Prompt.StringId = op->Question.Header.Prompt;
  oneOf->HelpId = op->Question.Header.Help;
  oneOf->QuestionId = op->Question.QuestionId;
  oneOf->VarStoreId = op->Question.VarStoreId;
  oneOf->Width = UiValueBytes(op->Flags);
  oneOf->Storage = UiQuestionStorage(op->Question.VarStoreId, op->Question.VarStoreInfo.VarOffset, oneOf->Width,
                                     HiiHandle);
  oneOf->Value = UiReadValue(oneOf->Storage, oneOf->Width);
  oneOf->ShownValue = kNothingShown;
  oneOf->HiiHandle = HiiHandle;
  *Statement = &oneOf->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyOneOf(UI_STATEMENT* Statement) {
  UI_ONE_OF* oneOf = AsOneOf(Statement);
  UiResetText(&oneOf->Prompt);
  FreePool(oneOf->Prompt.Text);
  FreePool(oneOf->HelpText);
  FreePool(oneOf->Options);
  UiReleaseStatementHitId(&oneOf->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(oneOf);
}

// Offers the options as buttons of a dialog and commits the one picked. Closing it without a
// choice is not an error: the value stays and EFI_SUCCESS is returned.
EFI_STATUS ActivateInDialog(UI_ONE_OF* OneOf) {
  if (mDialogProtocol.AskChoice == nullptr) return EFI_UNSUPPORTED;
  if (OneOf->OptionCount == 0) return EFI_SUCCESS;
  // One block holds the pointer array, its NULL terminator and the choices: for 3 options, 4
  // pointers and then 3 choices. Zeroed allocation supplies the terminator, and a single FreePool
  // releases everything.
  UINTN bytes = OneOf->OptionCount * (sizeof(UI_CHOICE) + sizeof(UI_CHOICE*)) + sizeof(UI_CHOICE*);
  auto* pointers = static_cast<UI_CHOICE**>(AllocateZeroPool(bytes));
  if (pointers == nullptr) return EFI_OUT_OF_RESOURCES;
  auto* choices = reinterpret_cast<UI_CHOICE*>(pointers + OneOf->OptionCount + 1);
  // Each button answers with its place in the list, turned back into the option's value.
  for (UINT32 i = 0; i < OneOf->OptionCount; ++i) {
    choices[i] = {OneOf->Options[i]->Text.Text, i};
    pointers[i] = &choices[i];
  }
  // When no option holds the value, the first button is preselected.
  const UINT32 current = UiFindOptionIndex(OneOf, OneOf->Value);
  UINT64 result = UI_CHOICE_NONE;
  const EFI_STATUS status = mDialogProtocol.AskChoice(OneOf->Prompt.Text, nullptr, nullptr, pointers, TRUE,
                                                      static_cast<UINT16>(current < OneOf->OptionCount ? current : 0),
                                                      &result, FALSE, 0);
  // The range check protects the array access in the next line. With option values 10, 20 and 30,
  // the second button answers 1, which becomes 20.
  const BOOLEAN chosen = !EFI_ERROR(status) && result < OneOf->OptionCount;
  const UINT64 value = chosen ? UiOptionNumber(OneOf->Options[result]) : 0;
  FreePool(pointers);
  // Last use of OneOf: committing can call the driver, after which the object may have been
  // rebuilt.
  if (chosen) UiCommitChoice(OneOf, value);
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

EFI_STATUS EFIAPI ActivateOneOf(UI_STATEMENT* Statement) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  UI_ONE_OF* oneOf = AsOneOf(Statement);
  // List and value are read afresh, since the store or a condition may have changed after the last
  // render.
  if (EFI_ERROR(UiBuildOptionList(oneOf))) return EFI_OUT_OF_RESOURCES;
  if (oneOf->Storage != nullptr) oneOf->Value = UiReadValue(oneOf->Storage, oneOf->Width);
  return mTextMode ? ActivateInDialog(oneOf) : UiActivateChoicePopup(Statement);
}

EFI_STATUS EFIAPI ShowOneOfHelp(UI_STATEMENT* Statement) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  UI_ONE_OF* oneOf = AsOneOf(Statement);
  return UiShowStatementHelp(Statement, oneOf->HelpText, static_cast<UINT32>(oneOf->HelpColumn),
                             static_cast<UINT32>(oneOf->HelpRow));
}

EFI_STATUS EFIAPI GetOneOfInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName,
                               EFI_GUID* StorageGuid) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  UI_ONE_OF* oneOf = AsOneOf(Statement);
  if (PromptId != nullptr) *PromptId = oneOf->Prompt.StringId;
  // The prompt has been delivered by now; the store's name and GUID are looked up only when both
  // are wanted.
  if (StorageName == nullptr || StorageGuid == nullptr) return EFI_SUCCESS;
  return UiGetStorageName(oneOf->VarStoreId, StorageName, StorageGuid);
}

}  // namespace

UINT32 UiChoiceRowHeight(const UI_ONE_OF* OneOf) { return TextHeight(OneOf->Prompt) + 5; }

// Stores the choice, redraws the statement and then tells the driver. Callers must not use OneOf
// afterwards.
VOID UiCommitChoice(UI_ONE_OF* OneOf, UINT64 Value) {
  OneOf->Value = Value;
  UiWriteValue(OneOf->Storage, OneOf->Width, Value);
  // The search stops at the last option at the latest, so found is a valid index whenever the list
  // is not empty. For 20 among 10, 20 and 30 it ends at 1.
  UINT32 found = 0;
  while (found + 1 < OneOf->OptionCount && UiOptionNumber(OneOf->Options[found]) != Value) ++found;
  // A question without an identifier has no driver to tell, and its option is not marked either.
  const BOOLEAN tell = OneOf->QuestionId != 0;
  if (tell && OneOf->OptionCount != 0) OneOf->Options[found]->OptionFlags |= UI_OPTION_CHOSEN;
  // Copied out so that the report does not read the object after the redraw.
  const UINT16 questionId = OneOf->QuestionId;
  // Shown before the driver is called: a driver that updates its forms has this object rebuilt.
  UiShowEditedStatement(&OneOf->Header);
  if (tell) UiReportChange(&OneOf->Header, questionId, Value, EFI_IFR_TYPE_NUM_SIZE_16);
}

const UI_STATEMENT_CLASS mOneOfClass = {CreateOneOf,         DestroyOneOf,  nullptr,
                                        RenderOneOfNormal,   RenderOneOfHover, RenderOneOfSelected,
                                        ActivateOneOf,       ShowOneOfHelp, GetOneOfInfo};

