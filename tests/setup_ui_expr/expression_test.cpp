// The stack machine: every opcode of the expression set, unsigned arithmetic, question
// values of every width, and the faults that end an evaluation with FALSE.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "ifr_bytes.h"
#include "question_store.h"
#include "setup_ui/widgets/expression.h"

namespace {

using namespace expr_test;

// Runs short opcode streams through UiRunExpression and checks the single truth value that comes
// back. Two tables of cases, one for regular results and one for faults, feed the same
// parameterized test, and each case gets a fresh fixture with a 16-byte variable store. Since only
// true or false can be seen, a numeric result is checked inside the stream by pushing the expected
// number and comparing. Two further tests cover the full stack and changes to the store.
constexpr UINT64 kAllOnes = ~0ull;

struct Case {
  // Becomes part of the gtest test name, so it must be unique within its table and hold only
  // letters, digits or underscores.
  const char* name;
  Bytes expression;
  bool expected;
};
// gtest finds this by argument lookup and prints the name instead of the raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// q1: 1 byte at 0 (flags 0); q2: 2 bytes at 2; q3: 4 bytes at 4; q4: 8 bytes at 8;
// q5: a store that does not exist; q6: 4 bytes at 14, past the 16-byte store's end.
class ExpressionTest : public ::testing::Test {
 protected:
  // The last number of each entry selects the width: 0, 1, 2 and 3 mean 1, 2, 4 and 8 bytes. q6
  // would need bytes 14 to 17, two more than the store has.
  ExpressionTest()
      : store_({{1, 1, 0, 0, 0}, {2, 1, 2, 0, 1}, {3, 1, 4, 0, 2}, {4, 1, 8, 0, 3}, {5, 9, 0, 0, 0}, {6, 1, 14, 0, 2}},
               16) {
    // Values are little-endian: 0x34, 0x12 at offset 2 read as 0x1234. The 0xAA after q1 exposes a
    // read that is too wide, which would give 0xAA01 instead of 1. The last two bytes are not
    // zero, so a partial read of q6 would show as well.
    const UINT8 values[16] = {1, 0xAA, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 8, 7, 6, 5, 4, 3, 2, 1};
    std::memcpy(store_.Buffer().data(), values, sizeof(values));
  }
  bool Run(const Bytes& expression) {
    const UI_EXPRESSION_SOURCE source = store_.Source();
    return UiRunExpression(expression.data(), expression.size(), &source);
  }
  QuestionStore store_;
};

class ExpressionCase : public ExpressionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExpressionCase, EvaluatesTo) { EXPECT_EQ(Run(GetParam().expression), GetParam().expected); }

Bytes B(UINT8 code) { return Op(code); }

const Case kOpcodes[] = {
    {"EqIdValMatches", EqIdVal(1, 1), true},
    {"EqIdValDiffers", EqIdVal(1, 2), false},
    {"EqIdValTwoByteQuestion", EqIdVal(2, 0x1234), true},
    {"EqIdValUnknownQuestionIsZero", EqIdVal(99, 0), true},
    {"EqIdValMissingStoreIsZero", EqIdVal(5, 0), true},
    {"EqIdIdSame", Op(EFI_IFR_EQ_ID_ID_OP, {{2, 2}, {2, 2}}), true},
    {"EqIdIdDifferent", Op(EFI_IFR_EQ_ID_ID_OP, {{1, 2}, {2, 2}}), false},
    {"EqIdValListHit", Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {{2, 2}, {3, 2}, {1, 2}, {7, 2}, {0x1234, 2}}), true},
    {"EqIdValListMiss", Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {{2, 2}, {2, 2}, {1, 2}, {7, 2}}), false},
    {"EqIdValListEmpty", Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {{2, 2}, {0, 2}}), false},
    {"AndTrueFalse", Seq({True(), False(), B(EFI_IFR_AND_OP)}), false},
    {"AndIsLogicalNotBitwise", Seq({U8(2), U8(4), B(EFI_IFR_AND_OP)}), true},
    {"OrFalseTrue", Seq({False(), True(), B(EFI_IFR_OR_OP)}), true},
    {"OrFalseFalse", Seq({False(), False(), B(EFI_IFR_OR_OP)}), false},
    {"NotTrue", Seq({True(), B(EFI_IFR_NOT_OP)}), false},
    {"NotOfNonZero", Seq({U8(5), B(EFI_IFR_NOT_OP)}), false},
    {"NotOnEmptyStackPushesOne", B(EFI_IFR_NOT_OP), true},
    {"ToLowerToUpperIgnored", Seq({True(), B(EFI_IFR_TO_LOWER_OP), B(EFI_IFR_TO_UPPER_OP)}), true},
    {"Equal", Seq({U16(5), U8(5), B(EFI_IFR_EQUAL_OP)}), true},
    {"NotEqual", Seq({U16(5), U8(5), B(EFI_IFR_NOT_EQUAL_OP)}), false},
    {"GreaterThanIsUnsigned", Seq({U64(1), U64(kAllOnes), B(EFI_IFR_GREATER_THAN_OP)}), false},
    {"GreaterEqualIsUnsigned", Seq({U64(1), U64(kAllOnes), B(EFI_IFR_GREATER_EQUAL_OP)}), false},
    {"LessThanIsUnsigned", Seq({U64(1), U64(kAllOnes), B(EFI_IFR_LESS_THAN_OP)}), true},
    {"LessEqualIsUnsigned", Seq({U64(1), U64(kAllOnes), B(EFI_IFR_LESS_EQUAL_OP)}), true},
    {"GreaterThanLeftIsPushedFirst", Seq({U8(3), U8(2), B(EFI_IFR_GREATER_THAN_OP)}), true},
    {"LessThanLeftIsPushedFirst", Seq({U8(3), U8(2), B(EFI_IFR_LESS_THAN_OP)}), false},
    {"GreaterEqualOnEqual", Seq({U8(2), U8(2), B(EFI_IFR_GREATER_EQUAL_OP)}), true},
    {"LessEqualOnEqual", Seq({U8(2), U8(2), B(EFI_IFR_LESS_EQUAL_OP)}), true},
    {"BitwiseAnd", Seq({U8(6), U8(3), B(EFI_IFR_BITWISE_AND_OP), U8(2), B(EFI_IFR_EQUAL_OP)}), true},
    {"BitwiseOr", Seq({U8(6), U8(3), B(EFI_IFR_BITWISE_OR_OP), U8(7), B(EFI_IFR_EQUAL_OP)}), true},
    {"ShiftLeftCountIsMasked", Seq({U8(1), U8(65), B(EFI_IFR_SHIFT_LEFT_OP), U8(2), B(EFI_IFR_EQUAL_OP)}), true},
    {"ShiftRight", Seq({U8(0x80), U8(3), B(EFI_IFR_SHIFT_RIGHT_OP), U8(0x10), B(EFI_IFR_EQUAL_OP)}), true},
    {"AddWraps", Seq({U64(kAllOnes), U8(2), B(EFI_IFR_ADD_OP), U8(1), B(EFI_IFR_EQUAL_OP)}), true},
    {"SubtractWraps", Seq({U8(3), U8(5), B(EFI_IFR_SUBTRACT_OP), U64(kAllOnes - 1), B(EFI_IFR_EQUAL_OP)}), true},
    {"Multiply", Seq({U8(6), U8(7), B(EFI_IFR_MULTIPLY_OP), U8(42), B(EFI_IFR_EQUAL_OP)}), true},
    {"DivideIsUnsigned", Seq({U64(kAllOnes), U8(2), B(EFI_IFR_DIVIDE_OP), U64(kAllOnes >> 1), B(EFI_IFR_EQUAL_OP)}),
     true},
    {"Modulo", Seq({U8(42), U8(5), B(EFI_IFR_MODULO_OP), U8(2), B(EFI_IFR_EQUAL_OP)}), true},
    {"QuestionRefOneByte", Seq({QuestionRef(1), U8(1), B(EFI_IFR_EQUAL_OP)}), true},
    {"QuestionRefFourBytes", Seq({QuestionRef(3), U32(0xDEADBEEF), B(EFI_IFR_EQUAL_OP)}), true},
    {"QuestionRefEightBytes", Seq({QuestionRef(4), U64(0x0102030405060708), B(EFI_IFR_EQUAL_OP)}), true},
    {"QuestionRefPastTheStoreIsZero", Seq({QuestionRef(6), U8(0), B(EFI_IFR_EQUAL_OP)}), true},
    // GET {store, offset, number type}: the stored value without a question.
    {"GetOneByte", Seq({Op(EFI_IFR_GET_OP, {{1, 2}, {0, 2}, {EFI_IFR_TYPE_NUM_SIZE_8, 1}}), U8(1), B(EFI_IFR_EQUAL_OP)}),
     true},
    {"GetTwoBytesAtAnOffset",
     Seq({Op(EFI_IFR_GET_OP, {{1, 2}, {2, 2}, {EFI_IFR_TYPE_NUM_SIZE_16, 1}}), U16(0x1234), B(EFI_IFR_EQUAL_OP)}), true},
    {"GetEightBytes", Seq({Op(EFI_IFR_GET_OP, {{1, 2}, {8, 2}, {EFI_IFR_TYPE_NUM_SIZE_64, 1}}),
                           U64(0x0102030405060708), B(EFI_IFR_EQUAL_OP)}),
     true},
    {"GetPastTheStoreIsZero",
     Seq({Op(EFI_IFR_GET_OP, {{1, 2}, {14, 2}, {EFI_IFR_TYPE_NUM_SIZE_32, 1}}), U8(0), B(EFI_IFR_EQUAL_OP)}), true},
    {"GetOfAMissingStoreIsZero",
     Seq({Op(EFI_IFR_GET_OP, {{9, 2}, {0, 2}, {EFI_IFR_TYPE_NUM_SIZE_8, 1}}), U8(0), B(EFI_IFR_EQUAL_OP)}), true},
    {"ConstantsOfEveryWidth", Seq({U32(0xFFFFFFFF), U64(0xFFFFFFFF), B(EFI_IFR_EQUAL_OP)}), true},
    {"Uint16Constant", Seq({U16(0xBEEF), U32(0xBEEF), B(EFI_IFR_EQUAL_OP)}), true},
    {"True", True(), true},
    {"False", False(), false},
    {"StringRefPushesTheId", Seq({StringRef(7), U8(7), B(EFI_IFR_EQUAL_OP)}), true},
    {"Security", B(EFI_IFR_SECURITY_OP), true},
    {"ZeroOnTopIsFalse", Seq({True(), U8(0)}), false},
    {"NonZeroOnTopIsTrue", U8(5), true},
    {"EmptyExpressionIsFalse", Bytes{}, false},
};
INSTANTIATE_TEST_SUITE_P(Opcodes, ExpressionCase, ::testing::ValuesIn(kOpcodes),
                         [](const auto& info) { return std::string(info.param.name); });

// Each would leave a true value on the stack if the fault were skipped over.
const Case kFaults[] = {
    {"DivideByZero", Seq({True(), U8(1), U8(0), B(EFI_IFR_DIVIDE_OP), B(EFI_IFR_NOT_OP)}), false},
    {"ModuloByZero", Seq({True(), U8(1), U8(0), B(EFI_IFR_MODULO_OP), B(EFI_IFR_NOT_OP)}), false},
    {"BinaryWithOneOperand", Seq({True(), B(EFI_IFR_AND_OP)}), false},
    {"BinaryOnEmptyStack", Seq({B(EFI_IFR_ADD_OP), True()}), false},
    {"MatchWithOneOperand", Seq({True(), B(EFI_IFR_MATCH_OP)}), false},
    {"UnlistedBitwiseNot", Seq({True(), B(EFI_IFR_BITWISE_NOT_OP)}), false},
    {"UnlistedEnd", Seq({True(), B(EFI_IFR_END_OP)}), false},
    {"UnlistedDup", Seq({True(), B(EFI_IFR_DUP_OP)}), false},
    {"ZeroLengthOpcode", Seq({True(), Bytes{EFI_IFR_TRUE_OP, 0}}), false},
    {"OpcodeRunsPastTheEnd", Bytes{EFI_IFR_UINT64_OP, 10, 1, 0}, false},
    {"LoneHeaderByte", Seq({True(), Bytes{EFI_IFR_TRUE_OP}}), false},
    {"EqIdValShorterThanItsOperands", Bytes{EFI_IFR_EQ_ID_VAL_OP, 4, 99, 0}, false},
    {"ValueListLongerThanTheOpcode", Op(EFI_IFR_EQ_ID_VAL_LIST_OP, {{99, 2}, {5, 2}, {0, 2}}), false},
    {"GetShorterThanItsOperands", Seq({True(), Op(EFI_IFR_GET_OP, {{1, 2}, {0, 2}})}), false},
    {"Uint32ShorterThanItsConstant", Seq({True(), Bytes{EFI_IFR_UINT32_OP, 4, 1, 0}}), false},
};
// In DivideByZero, a division that merely pushed 0 would be turned into 1 by the NOT, so false
// shows that the run ended at the fault. ValueListLongerThanTheOpcode claims five values but
// carries one, a 0 that the unknown question 99 would match if the count were not held against the
// opcode's length.
INSTANTIATE_TEST_SUITE_P(Faults, ExpressionCase, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpressionTest, APushOntoAFullStackIsDropped) {
  Bytes expression;
  // Fills each slot with FALSE, so the extra TRUE could change the result only by getting onto the
  // stack or overwriting its top.
  for (UINT32 i = 0; i < UI_EXPRESSION_STACK_DEPTH; ++i) expression = Seq({expression, False()});
  EXPECT_FALSE(Run(Seq({expression, True()})));
  // The stack is reset for the next evaluation.
  EXPECT_TRUE(Run(True()));
}

TEST_F(ExpressionTest, QuestionValuesFollowTheStore) {
  EXPECT_TRUE(Run(EqIdVal(1, 1)));
  // Changes q1 between runs on the same fixture; a value remembered from the first run would make
  // both checks below fail.
  store_.Buffer()[0] = 7;
  EXPECT_FALSE(Run(EqIdVal(1, 1)));
  EXPECT_TRUE(Run(EqIdVal(1, 7)));
}

}  // namespace
