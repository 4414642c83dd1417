// SUPPRESS_IF, GRAY_OUT_IF and DISABLE_IF: a condition captures the expression that
// follows its opcode and, each time the form is laid out, sets or clears its flag bit on
// every statement of its scope.
#pragma once
#include "setup_ui/widgets/expression.h"
#include "uefi/base.h"
#include "uefi/hii_package.h"

// Markers of the compiled statement stream that conditions meet.
constexpr UINT8 UI_OP_END_CONDITION = 0x18;  // closes a condition's scope (two bytes)
constexpr UINT8 UI_OP_END_FORM = 0xFB;       // ends the form (one byte, no length)

// Statement flag bits a condition manages.
constexpr UINT8 UI_STATEMENT_SUPPRESSED = 0x02;
constexpr UINT8 UI_STATEMENT_GREYED = 0x04;
constexpr UINT8 UI_STATEMENT_DISABLED = 0x08;

// What a condition object keeps after the statement header.
struct UI_CONDITION_EXPRESSION {
  UINT8* Expression;  // pool copy: the condition opcode, then its expression opcodes
  UINT32 ExpressionLength;
  EFI_HII_HANDLE HiiHandle;  // of the form set (strings for MATCH)
};

// The flag bit a condition opcode manages; 0 for any other opcode.
UINT8 UiConditionBit(UINT8 Opcode);

// Captures the expression of the condition opcode at Opcode in a compiled statement stream:
// the condition opcode, the opcode after it and, when that one opens a scope, every opcode
// up to (not including) the first END. The capture also stops at the end of the form.
// EFI_INVALID_PARAMETER for a missing argument, an opcode that is no condition or a
// condition opcode shorter than its header; EFI_OUT_OF_RESOURCES when the copy fails.
EFI_STATUS UiCaptureCondition(const UINT8* Opcode, EFI_HII_HANDLE HiiHandle, UI_CONDITION_EXPRESSION* Condition);
// Frees the copy and clears the record.
VOID UiReleaseCondition(UI_CONDITION_EXPRESSION* Condition);

// Runs the captured expression; FALSE when it cannot be evaluated.
BOOLEAN UiConditionHolds(const UI_CONDITION_EXPRESSION* Condition, const UI_EXPRESSION_SOURCE* Source);

// Evaluates the condition object Condition (one of the Count statements of its form, in
// stream order) and applies the result to its scope: the statements after it up to its
// end marker, nested conditions' scopes included, get its bit set (true) or cleared
// (false). Nothing is done when Condition itself carries its bit, that is when an
// enclosing condition of the same kind holds. Statement is any record with UINT8 fields
// Opcode and Flags. EFI_NOT_FOUND when Condition is not in the list.
template <typename Statement>
EFI_STATUS UiEvaluateCondition(Statement* Condition, const UI_CONDITION_EXPRESSION* Expression,
                               Statement* const* Statements, UINT32 Count, const UI_EXPRESSION_SOURCE* Source) {
  if (Condition == nullptr || Expression == nullptr || (Statements == nullptr && Count != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT8 bit = UiConditionBit(Condition->Opcode);
  if (bit == 0) return EFI_INVALID_PARAMETER;
  if ((Condition->Flags & bit) != 0) return EFI_SUCCESS;
  UINT32 index = 0;
  while (index < Count && Statements[index] != Condition) ++index;
  if (index == Count) return EFI_NOT_FOUND;
  const bool holds = UiConditionHolds(Expression, Source);
  UINT32 depth = 1;
  for (++index; index < Count; ++index) {
    Statement* statement = Statements[index];
    if (UiConditionBit(statement->Opcode) != 0) ++depth;
    else if (statement->Opcode == UI_OP_END_CONDITION && --depth == 0) break;
    statement->Flags = holds ? static_cast<UINT8>(statement->Flags | bit) : static_cast<UINT8>(statement->Flags & ~bit);
  }
  return EFI_SUCCESS;
}
