#include "setup_ui/widgets/condition.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/ifr.h"

namespace {

UINT8 OpcodeLength(const UINT8* Opcode) { return Opcode[1] & EFI_IFR_LENGTH_MASK; }
bool EndsCapture(const UINT8* Opcode) { return Opcode[0] == UI_OP_END_FORM || OpcodeLength(Opcode) == 0; }

// Bytes of the expression that starts at Expression: its first opcode and, when that one
// opens a scope, every opcode up to the first END. The end of the form or an opcode
// without a length stops the capture.
UINTN ExpressionExtent(const UINT8* Expression) {
  if (EndsCapture(Expression)) return 0;
  UINTN extent = OpcodeLength(Expression);
  if ((Expression[1] & EFI_IFR_SCOPE_BIT) == 0) return extent;
  while (!EndsCapture(Expression + extent) && Expression[extent] != EFI_IFR_END_OP) {
    extent += OpcodeLength(Expression + extent);
  }
  return extent;
}

}  // namespace

UINT8 UiConditionBit(UINT8 Opcode) {
  switch (Opcode) {
    case EFI_IFR_SUPPRESS_IF_OP: return UI_STATEMENT_SUPPRESSED;
    case EFI_IFR_GRAY_OUT_IF_OP: return UI_STATEMENT_GREYED;
    case EFI_IFR_DISABLE_IF_OP: return UI_STATEMENT_DISABLED;
    default: return 0;
  }
}

EFI_STATUS UiCaptureCondition(const UINT8* Opcode, EFI_HII_HANDLE HiiHandle, UI_CONDITION_EXPRESSION* Condition) {
  if (Opcode == nullptr || Condition == nullptr || UiConditionBit(Opcode[0]) == 0) return EFI_INVALID_PARAMETER;
  const UINTN head = OpcodeLength(Opcode);
  if (head < sizeof(EFI_IFR_OP_HEADER)) return EFI_INVALID_PARAMETER;
  const UINTN length = head + ExpressionExtent(Opcode + head);
  UINT8* copy = static_cast<UINT8*>(AllocateCopyPool(length, Opcode));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  Condition->Expression = copy;
  Condition->ExpressionLength = static_cast<UINT32>(length);
  Condition->HiiHandle = HiiHandle;
  return EFI_SUCCESS;
}

VOID UiReleaseCondition(UI_CONDITION_EXPRESSION* Condition) {
  if (Condition == nullptr) return;
  FreePool(Condition->Expression);
  Condition->ExpressionLength = 0;
  Condition->HiiHandle = nullptr;
}

BOOLEAN UiConditionHolds(const UI_CONDITION_EXPRESSION* Condition, const UI_EXPRESSION_SOURCE* Source) {
  if (Condition == nullptr || Condition->Expression == nullptr || Condition->ExpressionLength < 2) return FALSE;
  const UINTN head = OpcodeLength(Condition->Expression);
  if (head < 2 || head > Condition->ExpressionLength) return FALSE;
  // The condition's own form set answers for its strings.
  UI_EXPRESSION_SOURCE source = {};
  if (Source != nullptr) source = *Source;
  if (Condition->HiiHandle != nullptr) source.HiiHandle = Condition->HiiHandle;
  return UiRunExpression(Condition->Expression + head, Condition->ExpressionLength - head, &source);
}
