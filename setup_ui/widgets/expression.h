// The stack machine of the condition expressions: postfix IFR opcodes over UINT64 values.
#pragma once
#include "setup_ui/widgets/expression_source.h"
#include "uefi/base.h"

// Values the stack holds; a push onto a full stack is dropped.
constexpr UINT32 UI_EXPRESSION_STACK_DEPTH = 254;

// Runs the Length bytes of expression opcodes at Opcodes (walked by their length bytes) and
// returns the value left on top of the stack as a truth value; FALSE when nothing is left.
// Division or modulo by zero, a pop from an empty stack inside an operation, an opcode
// outside the expression set and an opcode that is shorter than its operands or runs past
// Length end the evaluation with FALSE.
BOOLEAN UiRunExpression(const UINT8* Opcodes, UINTN Length, const UI_EXPRESSION_SOURCE* Source);
