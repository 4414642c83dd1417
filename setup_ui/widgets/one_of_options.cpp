// ONE_OF_OPTION and the option list of a choice: the options between the question and the
// end of its list, without those a condition inside the list suppresses or disables now.
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/form_compile.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/one_of.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_classes.h"

namespace {

// Turns option opcodes into statements and gathers those that may be shown into the array a choice
// reads. CreateOption and DestroyOption, reached through mOneOfOptionClass, handle a single
// option; UiBuildOptionList later scans the form from the question onwards, evaluates conditions,
// prepares the option texts and fills Options. UiFindOptionIndex searches that array, so its
// answers hold only until the next rebuild. The options stay in the form's statement list, and the
// choice merely points at them.
constexpr UINT32 kOptionLineLength = 78;

UI_OPTION* AsOption(UI_STATEMENT* Statement) { return reinterpret_cast<UI_OPTION*>(Statement); }

VOID ReleaseOptionImages(UI_OPTION* Option) {
  UiFreeBitmap(&Option->NormalText);
  UiFreeBitmap(&Option->SelectedText);
  UiFreeBitmap(&Option->HoverText);
  UiResetText(&Option->Text);
}

EFI_STATUS RenderOption(UI_OPTION* Option) {
  const CHAR16* before = Option->Text.Text;
  UiRefreshText(Option->HiiHandle, &Option->Text, nullptr);
  if (before != Option->Text.Text) ReleaseOptionImages(Option);
  if (mTextMode) {
    if (Option->TextLine == nullptr) {
      Option->TextLine = static_cast<CHAR16*>(AllocatePool((kOptionLineLength + 1) * sizeof(CHAR16)));
      if (Option->TextLine == nullptr) return EFI_OUT_OF_RESOURCES;
    }
    CHAR16* line = Option->TextLine;
    SetMem16(line, kOptionLineLength * sizeof(CHAR16), u' ');
    line[kOptionLineLength] = 0;
    line[0] = u'[';
    const UINT32 column = TextPutCells(line, 1, kOptionLineLength - 1, Option->Text.Text);
    line[column] = u']';
    return EFI_SUCCESS;
  }
  if (Option->NormalText.Pixels != nullptr) return EFI_SUCCESS;
  UI_BITMAP* targets[] = {&Option->NormalText, &Option->HoverText, &Option->SelectedText};
  const UI_VISUAL_STATE states[] = {UiStateNormal, UiStateHovered, UiStateSelected};
  for (UINT32 i = 0; i < 3; ++i) {
    const UI_STATE_COLOURS colours = UiStateColours(states[i]);
    if (EFI_ERROR(UiRenderText(&Option->Text, &colours.Foreground, &colours.Background, nullptr, FALSE,
                               UI_TEXT_FACTOR))) {
      return EFI_UNSUPPORTED;
    }
    *targets[i] = Option->Text.Image;
    Option->Text.Image = {};
  }
  return EFI_SUCCESS;
}

// Index of the question in its form's statements; the form's count when it is not there.
UINT32 IndexInForm(const UI_FORM* Form, const UI_STATEMENT* Statement) {
  UINT32 i = 0;
  while (i < Form->StatementCount && Form->Statements[i] != Statement) ++i;
  return i;
}

BOOLEAN OptionLeftOut(const UI_STATEMENT* Statement) {
  return (Statement->Flags & (UI_STATEMENT_SUPPRESSED | UI_STATEMENT_DISABLED)) != 0;
}

EFI_STATUS EFIAPI CreateOption(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  if (length < offsetof(EFI_IFR_ONE_OF_OPTION, Value)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_ONE_OF_OPTION*>(Opcode);
  UI_OPTION* option = AsOption(UiAllocateStatement(sizeof(UI_OPTION), Opcode[0]));
  if (option == nullptr) return EFI_OUT_OF_RESOURCES;
  option->Text.StringId = op->Option;
  option->OptionFlags = op->Flags;
  option->Type = op->Type;
  UINTN bytes = UiOrderedElementWidth(op->Type);
  const UINTN available = length - offsetof(EFI_IFR_ONE_OF_OPTION, Value);
  // A value cut short by its opcode is read only as far as the opcode goes. With Value at offset
  // 6, a length of 7 and a 16-bit type, bytes drops from 2 to 1.
  if (bytes > available) bytes = available;
  CopyMem(&option->OptionValue, Opcode + offsetof(EFI_IFR_ONE_OF_OPTION, Value), bytes);
  option->HiiHandle = HiiHandle;
  *Statement = &option->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyOption(UI_STATEMENT* Statement) {
  UI_OPTION* option = AsOption(Statement);
  ReleaseOptionImages(option);
  FreePool(option->Text.Text);
  FreePool(option->TextLine);
  UiReleaseStatementHeader(Statement);
  FreePool(option);
}

EFI_STATUS EFIAPI GetOptionInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16**, EFI_GUID*) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  if (PromptId != nullptr) *PromptId = AsOption(Statement)->Text.StringId;
  return EFI_SUCCESS;
}

}  // namespace

UINT32 UiFindOptionIndex(const UI_ONE_OF* OneOf, UINT64 Value) {
  UINT32 i = 0;
  while (i < OneOf->OptionCount && UiOptionNumber(OneOf->Options[i]) != Value) ++i;
  return i;
}

EFI_STATUS UiBuildOptionList(UI_ONE_OF* OneOf) {
  auto* form = static_cast<UI_FORM*>(OneOf->Header.Form);
  OneOf->OptionCount = 0;
  if (form == nullptr) return EFI_SUCCESS;
  const UINT32 first = IndexInForm(form, &OneOf->Header) + 1;
  UINT32 end = first;
  UINT32 visible = 0;
  for (; end < form->StatementCount && form->Statements[end]->Opcode != UI_OP_END_OPTIONS; ++end) {
    UI_STATEMENT* statement = form->Statements[end];
    if (statement->Opcode != EFI_IFR_ONE_OF_OPTION_OP) {
      const UI_STATEMENT_OPERATION evaluate = UiOptionEvaluator(statement->Opcode);
      // Conditions are evaluated as the scan meets them, ahead of the options behind them, whose
      // flags are tested afterwards.
      if (evaluate != nullptr) evaluate(statement);
    } else if (!OptionLeftOut(statement)) {
      ++visible;
    }
  }
  FreePool(OneOf->Options);
  OneOf->Options = visible != 0 ? static_cast<UI_OPTION**>(AllocateZeroPool(visible * sizeof(UI_OPTION*))) : nullptr;
  if (visible != 0 && OneOf->Options == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT32 index = 0;
  for (UINT32 i = first; i < end; ++i) {
    if (form->Statements[i]->Opcode != EFI_IFR_ONE_OF_OPTION_OP) continue;
    UI_OPTION* option = AsOption(form->Statements[i]);
    RenderOption(option);
    // Clears the hidden and greyed bits of the last build but keeps UI_OPTION_CHOSEN: 0x74 becomes
    // 0x04.
    option->OptionFlags &= static_cast<UINT8>(~UI_OPTION_REBUILT_BITS);
    // This must stay the same test as in the counting pass, because the array has room for exactly
    // that many options.
    if (OptionLeftOut(&option->Header)) {
      option->OptionFlags |= UI_OPTION_HIDDEN;
    } else {
      option->Index = index;
      if ((option->Header.Flags & UI_STATEMENT_GREYED) != 0) option->OptionFlags |= UI_OPTION_GREYED;
      OneOf->Options[OneOf->OptionCount++] = option;
    }
    // Hidden options count too: with the second of three hidden, the others get Index 0 and 2 but
    // sit at Options[0] and Options[1].
    ++index;
  }
  return EFI_SUCCESS;
}

// The render and activation slots stay null: option texts are prepared by UiBuildOptionList, not
// through the class.
const UI_STATEMENT_CLASS mOneOfOptionClass = {CreateOption, DestroyOption, nullptr, nullptr, nullptr,
                                              nullptr,      nullptr,       nullptr, GetOptionInfo};
