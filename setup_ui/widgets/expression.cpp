#include "setup_ui/widgets/expression.h"

#include "lib/mem.h"
#include "setup_ui/widgets/expression_match.h"
#include "uefi/ifr.h"

namespace {

// One stack for every evaluation: conditions never evaluate inside one another.
constinit UINT64 mExpressionStack[UI_EXPRESSION_STACK_DEPTH];

// A new object starts with a count of zero, which is all that empties the shared array. Values of
// earlier runs stay in the slots but cannot be popped, since Pop only reaches what this object
// pushed.
class ExpressionStack {
 public:
  VOID Push(UINT64 Value) {
    // After a dropped push the next Pop returns the value below the one that was lost.
    if (count_ < UI_EXPRESSION_STACK_DEPTH) mExpressionStack[count_++] = Value;
  }
  bool Pop(UINT64* Value) {
    if (count_ == 0) return false;
    *Value = mExpressionStack[--count_];
    return true;
  }

 private:
  UINT32 count_ = 0;
};

// One opcode of the expression: its bytes, bounded by its own length byte.
struct Opcode {
  const UINT8* Bytes;
  UINT8 Length;

  // Read does no checking of its own, so Execute asks this first for every operand.
  bool Has(UINT32 Offset, UINT32 Width) const { return Offset + Width <= Length; }
  UINT64 Read(UINT32 Offset, UINT32 Width) const {
    // Starting from zero extends narrow operands without a sign: the bytes 34 12 read with width 2
    // give 0x1234. Width must not exceed the 8 bytes of value.
    UINT64 value = 0;
    CopyMem(&value, Bytes + Offset, Width);
    return value;
  }
};

enum class Step : UINT8 { Continue, Fail };

// The operators that pop right, then left, and push one value.
bool IsBinaryOperator(UINT8 Op) {
  return Op == EFI_IFR_AND_OP || Op == EFI_IFR_OR_OP ||
         (Op >= EFI_IFR_EQUAL_OP && Op <= EFI_IFR_BITWISE_OR_OP) ||
         (Op >= EFI_IFR_SHIFT_LEFT_OP && Op <= EFI_IFR_MODULO_OP);
}

// FALSE for a division or modulo by zero.
bool ApplyBinary(UINT8 Op, UINT64 Left, UINT64 Right, UINT64* Result) {
  switch (Op) {
    case EFI_IFR_AND_OP: *Result = (Left != 0 && Right != 0) ? 1 : 0; return true;
    case EFI_IFR_OR_OP: *Result = (Left != 0 || Right != 0) ? 1 : 0; return true;
    case EFI_IFR_EQUAL_OP: *Result = Left == Right; return true;
    case EFI_IFR_NOT_EQUAL_OP: *Result = Left != Right; return true;
    case EFI_IFR_GREATER_THAN_OP: *Result = Left > Right; return true;
    case EFI_IFR_GREATER_EQUAL_OP: *Result = Left >= Right; return true;
    case EFI_IFR_LESS_THAN_OP: *Result = Left < Right; return true;
    case EFI_IFR_LESS_EQUAL_OP: *Result = Left <= Right; return true;
    case EFI_IFR_BITWISE_AND_OP: *Result = Left & Right; return true;
    case EFI_IFR_BITWISE_OR_OP: *Result = Left | Right; return true;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so only the low six bits of the
    // count are used: a shift by 65 shifts by 1.
    case EFI_IFR_SHIFT_LEFT_OP: *Result = Left << (Right & 63); return true;
    case EFI_IFR_SHIFT_RIGHT_OP: *Result = Left >> (Right & 63); return true;
    case EFI_IFR_ADD_OP: *Result = Left + Right; return true;
    // Values are unsigned and wrap: 1 - 2 gives the largest UINT64, which then compares as greater
    // than 0.
    case EFI_IFR_SUBTRACT_OP: *Result = Left - Right; return true;
    case EFI_IFR_MULTIPLY_OP: *Result = Left * Right; return true;
    case EFI_IFR_DIVIDE_OP:
      if (Right == 0) return false;
      *Result = Left / Right;
      return true;
    case EFI_IFR_MODULO_OP:
      if (Right == 0) return false;
      *Result = Left % Right;
      return true;
    default: return false;
  }
}

bool IsInValueList(const Opcode& Op, UINT64 Value) {
  // The length counts values, not bytes: a length of 3 reads offsets 6, 8 and 10. Execute has
  // already checked that they lie inside the opcode.
  const UINT32 listLength = static_cast<UINT32>(Op.Read(4, 2));
  for (UINT32 i = 0; i < listLength; ++i) {
    if (Op.Read(6 + 2 * i, 2) == Value) return true;
  }
  return false;
}

// The width of the constant a UINT8 ... UINT64 opcode carries at offset 2.
UINT32 ConstantWidth(UINT8 Op) { return 1u << (Op - EFI_IFR_UINT8_OP); }

Step Execute(const Opcode& Op, ExpressionStack& Stack, const UI_EXPRESSION_SOURCE* Source) {
  const UINT8 code = Op.Bytes[0];
  switch (code) {
    case EFI_IFR_EQ_ID_VAL_OP:
      if (!Op.Has(2, 4)) return Step::Fail;
      Stack.Push(UiGetQuestionValue(Source, static_cast<UINT16>(Op.Read(2, 2))) == Op.Read(4, 2));
      return Step::Continue;
    case EFI_IFR_EQ_ID_ID_OP:
      if (!Op.Has(2, 4)) return Step::Fail;
      Stack.Push(UiGetQuestionValue(Source, static_cast<UINT16>(Op.Read(2, 2))) ==
                 UiGetQuestionValue(Source, static_cast<UINT16>(Op.Read(4, 2))));
      return Step::Continue;
    case EFI_IFR_EQ_ID_VAL_LIST_OP:
      if (!Op.Has(2, 4) || !Op.Has(6, 2 * static_cast<UINT32>(Op.Read(4, 2)))) return Step::Fail;
      Stack.Push(IsInValueList(Op, UiGetQuestionValue(Source, static_cast<UINT16>(Op.Read(2, 2)))));
      return Step::Continue;
    case EFI_IFR_NOT_OP: {
      UINT64 value = 0;
      Stack.Push(Stack.Pop(&value) ? value == 0 : 1);
      return Step::Continue;
    }
    case EFI_IFR_TO_LOWER_OP:
    case EFI_IFR_TO_UPPER_OP: return Step::Continue;
    case EFI_IFR_MATCH_OP: {
      UINT64 pattern = 0, string = 0;
      if (!Stack.Pop(&pattern) || !Stack.Pop(&string)) return Step::Fail;
      Stack.Push(UiMatchStrings(Source != nullptr ? Source->HiiHandle : nullptr, string, pattern));
      return Step::Continue;
    }
    case EFI_IFR_QUESTION_REF1_OP:
      if (!Op.Has(2, 2)) return Step::Fail;
      Stack.Push(UiGetQuestionValue(Source, static_cast<UINT16>(Op.Read(2, 2))));
      return Step::Continue;
    case EFI_IFR_GET_OP:
      // {VarStoreId, VarStoreInfo (the offset), VarStoreType}: a stored value no question holds.
      if (!Op.Has(2, 5)) return Step::Fail;
      Stack.Push(UiGetStoredValue(Source, static_cast<UINT16>(Op.Read(2, 2)), static_cast<UINT16>(Op.Read(4, 2)),
                                  static_cast<UINT8>(Op.Read(6, 1))));
      return Step::Continue;
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_UINT32_OP:
    case EFI_IFR_UINT64_OP:
      if (!Op.Has(2, ConstantWidth(code))) return Step::Fail;
      Stack.Push(Op.Read(2, ConstantWidth(code)));
      return Step::Continue;
    case EFI_IFR_TRUE_OP: Stack.Push(1); return Step::Continue;
    case EFI_IFR_FALSE_OP: Stack.Push(0); return Step::Continue;
    case EFI_IFR_STRING_REF1_OP:
      if (!Op.Has(2, 2)) return Step::Fail;
      Stack.Push(Op.Read(2, 2));
      return Step::Continue;
    case EFI_IFR_SECURITY_OP: Stack.Push(1); return Step::Continue;
    default: break;
  }
  if (!IsBinaryOperator(code)) return Step::Fail;  // not an opcode of the expression set
  UINT64 right = 0, left = 0, result = 0;
  if (!Stack.Pop(&right) || !Stack.Pop(&left)) return Step::Fail;
  if (!ApplyBinary(code, left, right, &result)) return Step::Fail;
  Stack.Push(result);
  return Step::Continue;
}

}  // namespace

BOOLEAN UiRunExpression(const UINT8* Opcodes, UINTN Length, const UI_EXPRESSION_SOURCE* Source) {
  if (Opcodes == nullptr) return FALSE;
  ExpressionStack stack;
  UINTN offset = 0;
  while (offset < Length) {
    // Both the opcode byte and the length byte must be present before they are read.
    if (Length - offset < 2) return FALSE;
    // The mask removes the scope bit, which shares the byte with the length.
    const Opcode op = {Opcodes + offset, static_cast<UINT8>(Opcodes[offset + 1] & EFI_IFR_LENGTH_MASK)};
    // A length of 0 would keep the loop at the same offset for good, and one beyond the rest would
    // let operands be read past the end.
    if (op.Length < 2 || op.Length > Length - offset) return FALSE;
    if (Execute(op, stack, Source) == Step::Fail) return FALSE;
    offset += op.Length;
  }
  UINT64 result = 0;
  // Only the top value counts; others left below it are ignored.
  return stack.Pop(&result) && result != 0;
}
