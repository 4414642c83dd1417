// Which items of an ordered list are hidden: an option inside a SUPPRESS_IF or DISABLE_IF
// of the list whose condition holds now. Run before every render and every edit, since the
// conditions read stores that change while the form is shown.
#include "setup_ui/widgets/condition.h"
#include "setup_ui/widgets/form_compile.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/ordered_list.h"
#include "uefi/ifr.h"

namespace {

const UINT8* OptionOpcode(const UI_ORDERED_ITEM& Item) {
  return Item.ValueBytes - offsetof(EFI_IFR_ONE_OF_OPTION, Value);
}

// TRUE when the condition at Opcode hides what it encloses now; *Length is the bytes of the
// condition and its expression in the stream (0 when it cannot be read).
BOOLEAN ConditionHides(const UINT8* Opcode, EFI_HII_HANDLE HiiHandle, const UI_EXPRESSION_SOURCE* Source,
                       UINT32* Length) {
  *Length = 0;
  const UINT8 bit = UiConditionBit(Opcode[0]);
  if (bit != UI_STATEMENT_SUPPRESSED && bit != UI_STATEMENT_DISABLED) return FALSE;
  UI_CONDITION_EXPRESSION condition = {};
  if (EFI_ERROR(UiCaptureCondition(Opcode, HiiHandle, &condition))) return FALSE;
  *Length = condition.ExpressionLength;
  const BOOLEAN holds = UiConditionHolds(&condition, Source);
  UiReleaseCondition(&condition);
  return holds;
}

}  // namespace

BOOLEAN UiMarkHiddenItems(UI_ORDERED_LIST* List) {
  BOOLEAN changed = FALSE;
  auto mark = [&changed](UI_ORDERED_ITEM& Item, BOOLEAN Hidden) {
    changed = changed || Item.Hidden != Hidden;
    Item.Hidden = Hidden;
  };
  const auto* form = static_cast<const UI_FORM*>(List->Header.Form);
  if (List->Opcode == nullptr || form == nullptr || form->FormSet == nullptr) {
    for (UINT32 i = 0; i < List->OptionCount; ++i) mark(List->Options[i], FALSE);
    return changed;
  }
  const UI_EXPRESSION_SOURCE* source = &form->FormSet->ExpressionSource;
  UINT32 depth = 0;        // conditions open around the walk
  UINT32 hidingDepth = 0;  // depth of the outermost open condition that hides; 0 for none
  UINT32 next = 0;         // the next item in option order
  const UINT8* at = List->Opcode + (List->Opcode[1] & EFI_IFR_LENGTH_MASK);
  while (next < List->OptionCount) {
    // The end-of-form marker is one byte: no length to read after it.
    if (at[0] == UI_OP_END_OPTIONS || at[0] == UI_OP_END_FORM) break;
    const UINT8 length = at[1] & EFI_IFR_LENGTH_MASK;
    if (length == 0) break;
    UINT32 step = length;
    if (at == OptionOpcode(List->Options[next])) {
      mark(List->Options[next++], hidingDepth != 0);
    } else if (UiConditionBit(at[0]) != 0) {
      UINT32 expressionLength = 0;
      const BOOLEAN own = ConditionHides(at, List->HiiHandle, source, &expressionLength);
      ++depth;
      if (own && hidingDepth == 0) hidingDepth = depth;
      // The expression's opcodes are no options; skip them and the marker closing them.
      if (expressionLength > step) step = expressionLength;
      if (at[step] == UI_OP_END_EXPRESSION) step += at[step + 1] & EFI_IFR_LENGTH_MASK;
    } else if (at[0] == UI_OP_END_CONDITION && depth > 0) {
      if (depth == hidingDepth) hidingDepth = 0;
      --depth;
    }
    at += step;
  }
  // Options the walk did not reach (a damaged stream) stay shown.
  for (; next < List->OptionCount; ++next) mark(List->Options[next], FALSE);
  return changed;
}

BOOLEAN UiOrderItemHidden(const UI_ORDERED_LIST* List, UINT32 Position) {
  return List->Options[List->Order[Position]].Hidden;
}
