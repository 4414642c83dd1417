// MATCH against the host platform's HII strings and its unicode collation protocol.
#include <gtest/gtest.h>

#include "hii/mConditionsStrings_ids.h"
#include "hii_fixture.h"
#include "ifr_bytes.h"
#include "setup_ui/widgets/condition.h"
#include "setup_ui/widgets/expression.h"

namespace expr_test {
namespace {

bool Match(EFI_HII_HANDLE hii, UINT16 string, UINT16 pattern) {
  const Bytes expression = Seq({StringRef(string), StringRef(pattern), Op(EFI_IFR_MATCH_OP)});
  const UI_EXPRESSION_SOURCE source = {hii, nullptr, 0, nullptr};
  return UiRunExpression(expression.data(), expression.size(), &source);
}

TEST_F(HiiTest, MatchTestsAStringOfTheFormSetAgainstAPattern) {
  struct Case {
    UINT16 string, pattern;
    bool matches;
  };
  const Case cases[] = {
      {STR_MODEL, STR_PATTERN, true},  // other case, '*' and a range
      {STR_MODEL, STR_ON, false},      // a pattern matches the whole string
      {STR_ON, STR_ON, true},
      {STR_PATTERN, STR_MODEL, false},  // the pattern is popped first: swapped operands differ
      {STR_MODEL, 99, false},           // a missing pattern
      {99, STR_PATTERN, false},         // a missing string
  };
  for (const Case& c : cases) EXPECT_EQ(Match(hii_, c.string, c.pattern), c.matches) << c.string << " ~ " << c.pattern;
}

TEST_F(HiiTest, AConditionMatchesInItsOwnFormSet) {
  const Bytes expression = Seq({StringRef(STR_MODEL), StringRef(STR_PATTERN), Op(EFI_IFR_MATCH_OP), Op(EFI_IFR_NOT_OP)});
  Bytes stream = Seq({Op(EFI_IFR_SUPPRESS_IF_OP, {}, true), expression});
  UI_CONDITION_EXPRESSION condition = {};
  // Without a scope on its first opcode the expression is that opcode alone.
  ASSERT_EQ(UiCaptureCondition(stream.data(), hii_, &condition), EFI_SUCCESS);
  EXPECT_EQ(condition.ExpressionLength, 6u);
  UiReleaseCondition(&condition);

  stream[3] |= EFI_IFR_SCOPE_BIT;  // STRING_REF1 opens the expression's scope
  stream = Seq({stream, Op(EFI_IFR_END_OP)});
  ASSERT_EQ(UiCaptureCondition(stream.data(), hii_, &condition), EFI_SUCCESS);
  EXPECT_EQ(condition.ExpressionLength, stream.size() - 2);
  EXPECT_FALSE(UiConditionHolds(&condition, nullptr));  // NOT of a match, strings from the condition's handle
  UiReleaseCondition(&condition);
}

}  // namespace
}  // namespace expr_test
