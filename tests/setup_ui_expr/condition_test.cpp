// Conditions on compiled statement streams: what they capture, and how their results mark
// the statements of their scopes, nested scopes included.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ifr_bytes.h"
#include "lib/globals.h"
#include "platform/host/platform.h"
#include "question_store.h"
#include "setup_ui/widgets/condition.h"

namespace {

using namespace expr_test;

struct TestStatement {
  UINT8 Opcode;
  UINT8 Flags;
  UI_CONDITION_EXPRESSION Condition;
};

Bytes Form() { return Op(EFI_IFR_FORM_OP, {{1, 2}, {1, 2}}, true); }
Bytes Text(UINT16 prompt) { return Op(EFI_IFR_TEXT_OP, {{prompt, 2}, {0, 2}, {0, 2}}); }
Bytes SuppressIf() { return Op(EFI_IFR_SUPPRESS_IF_OP, {}, true); }
Bytes GrayOutIf() { return Op(EFI_IFR_GRAY_OUT_IF_OP, {}, true); }
Bytes ExpressionEnd() { return Op(EFI_IFR_END_OP); }
Bytes EndCondition() { return Op(UI_OP_END_CONDITION); }
Bytes EndForm() { return {UI_OP_END_FORM}; }

// The statement list of one compiled form, each condition with its captured expression.
class TestForm {
 public:
  explicit TestForm(const Bytes& stream) {
    size_t offset = 0;
    while (stream.at(offset) != UI_OP_END_FORM) {
      auto statement = std::make_unique<TestStatement>();
      statement->Opcode = stream[offset];
      if (UiConditionBit(statement->Opcode) != 0) {
        EXPECT_EQ(UiCaptureCondition(&stream[offset], nullptr, &statement->Condition), EFI_SUCCESS);
        offset += statement->Condition.ExpressionLength;
        if (stream.at(offset) == EFI_IFR_END_OP) offset += 2;
      } else {
        offset += stream[offset + 1] & EFI_IFR_LENGTH_MASK;
      }
      list_.push_back(statement.get());
      owned_.push_back(std::move(statement));
    }
  }
  ~TestForm() {
    for (auto& statement : owned_) UiReleaseCondition(&statement->Condition);
  }

  // Evaluates every condition in statement order, as laying out the form does.
  void Layout(const UI_EXPRESSION_SOURCE& source) {
    for (TestStatement* statement : list_) {
      if (UiConditionBit(statement->Opcode) == 0) continue;
      EXPECT_EQ(UiEvaluateCondition(statement, &statement->Condition, list_.data(),
                                    static_cast<UINT32>(list_.size()), &source),
                EFI_SUCCESS);
    }
  }
  TestStatement& operator[](size_t i) { return *list_.at(i); }
  size_t size() const { return list_.size(); }

 private:
  std::vector<std::unique_ptr<TestStatement>> owned_;
  std::vector<TestStatement*> list_;
};

class ConditionTest : public ::testing::Test {
 protected:
  ConditionTest() { VelkLibInit(platform_.FirmwareImageHandle(), platform_.SystemTable()); }

  host::Platform platform_;
  // q1, q2, q3: one byte each at offsets 0, 1, 2.
  QuestionStore store_{{{1, 1, 0, 0, 0}, {2, 1, 1, 0, 0}, {3, 1, 2, 0, 0}}, 4};
};

TEST_F(ConditionTest, HidesItsScopeExactlyWhileTheQuestionHoldsTheValue) {
  const size_t poolBefore = platform_.OutstandingPoolAllocations();
  {
    TestForm form(Seq({Form(), SuppressIf(), EqIdVal(1, 1), Text(10), Text(11), EndCondition(), Text(12), EndForm()}));
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[1].Condition.ExpressionLength, 8u);
    EXPECT_EQ(Bytes(form[1].Condition.Expression, form[1].Condition.Expression + 8), Seq({SuppressIf(), EqIdVal(1, 1)}));

    for (UINT8 value : {1, 0, 2, 1}) {
      store_.Buffer()[0] = value;
      form.Layout(store_.Source());
      const UINT8 hidden = value == 1 ? UI_STATEMENT_SUPPRESSED : 0;
      SCOPED_TRACE(value);
      EXPECT_EQ(form[2].Flags, hidden);
      EXPECT_EQ(form[3].Flags, hidden);
      EXPECT_EQ(form[1].Flags, 0);  // the condition itself and what follows its scope stay
      EXPECT_EQ(form[5].Flags, 0);
    }
  }
  EXPECT_EQ(platform_.OutstandingPoolAllocations(), poolBefore);
}

TEST_F(ConditionTest, AScopedFirstOpcodeTakesEveryOpcodeUpToItsEnd) {
  const Bytes expression = Seq({EqIdVal(1, 1, /*scope=*/true), EqIdVal(2, 5), Op(EFI_IFR_OR_OP)});
  TestForm form(Seq({Form(), SuppressIf(), expression, ExpressionEnd(), Text(10), EndCondition(), EndForm()}));
  ASSERT_EQ(form.size(), 4u);  // FORM, SUPPRESS_IF, TEXT, end marker
  EXPECT_EQ(form[2].Opcode, EFI_IFR_TEXT_OP);
  const UI_CONDITION_EXPRESSION& condition = form[1].Condition;
  EXPECT_EQ(Bytes(condition.Expression, condition.Expression + condition.ExpressionLength),
            Seq({SuppressIf(), expression}));

  struct Values {
    UINT8 q1, q2;
    bool hidden;
  };
  for (const Values& v : {Values{0, 0, false}, Values{1, 0, true}, Values{0, 5, true}, Values{1, 5, true}}) {
    store_.Buffer()[0] = v.q1;
    store_.Buffer()[1] = v.q2;
    form.Layout(store_.Source());
    EXPECT_EQ(form[2].Flags, v.hidden ? UI_STATEMENT_SUPPRESSED : 0) << int(v.q1) << "," << int(v.q2);
  }
}

// SUPPRESS_IF q1 { a; GRAY_OUT_IF q2 { b }; SUPPRESS_IF q3 { c } }; d — laid out again and
// again on one form, so that a bit left over from an earlier layout shows.
TEST_F(ConditionTest, NestedConditionsOfTheSameKindDeferToTheOuterOne) {
  TestForm form(Seq({Form(), SuppressIf(), EqIdVal(1, 1), Text(20), GrayOutIf(), EqIdVal(2, 1), Text(21),
                     EndCondition(), SuppressIf(), EqIdVal(3, 1), Text(22), EndCondition(), EndCondition(), Text(23),
                     EndForm()}));
  ASSERT_EQ(form.size(), 11u);
  constexpr UINT8 S = UI_STATEMENT_SUPPRESSED, G = UI_STATEMENT_GREYED;
  struct Step {
    UINT8 q1, q2, q3;
    UINT8 a, b, c, d;
  };
  const Step steps[] = {
      {1, 1, 0, S, S | G, S, 0},  // the inner SUPPRESS_IF is skipped, the GRAY_OUT_IF is not
      {0, 1, 0, 0, G, 0, 0},
      {0, 0, 1, 0, 0, S, 0},
      {1, 0, 1, S, S, S, 0},
      {0, 0, 0, 0, 0, 0, 0},
  };
  for (const Step& step : steps) {
    store_.Buffer()[0] = step.q1;
    store_.Buffer()[1] = step.q2;
    store_.Buffer()[2] = step.q3;
    form.Layout(store_.Source());
    SCOPED_TRACE(testing::Message() << int(step.q1) << int(step.q2) << int(step.q3));
    EXPECT_EQ(form[2].Flags, step.a);
    EXPECT_EQ(form[4].Flags, step.b);
    EXPECT_EQ(form[7].Flags, step.c);
    EXPECT_EQ(form[10].Flags, step.d);
    EXPECT_EQ(form[1].Flags, 0);
  }
}

TEST_F(ConditionTest, CaptureStopsAtTheEndOfTheForm) {
  // A scope without its END: the capture ends with the form, and the statement caught in
  // it makes the expression fail instead of reading past the stream.
  const Bytes stream = Seq({SuppressIf(), EqIdVal(1, 1, /*scope=*/true), Text(10), EndForm()});
  UI_CONDITION_EXPRESSION condition = {};
  ASSERT_EQ(UiCaptureCondition(stream.data(), nullptr, &condition), EFI_SUCCESS);
  EXPECT_EQ(condition.ExpressionLength, stream.size() - 1);
  store_.Buffer()[0] = 1;
  const UI_EXPRESSION_SOURCE source = store_.Source();
  EXPECT_FALSE(UiConditionHolds(&condition, &source));
  UiReleaseCondition(&condition);
  EXPECT_EQ(condition.Expression, nullptr);

  const Bytes text = Text(1);
  EXPECT_EQ(UiCaptureCondition(text.data(), nullptr, &condition), EFI_INVALID_PARAMETER);
  const Bytes truncated = {EFI_IFR_SUPPRESS_IF_OP, 0x81};
  EXPECT_EQ(UiCaptureCondition(truncated.data(), nullptr, &condition), EFI_INVALID_PARAMETER);
}

TEST_F(ConditionTest, AConditionOutsideTheListMarksNothing) {
  TestForm form(Seq({Form(), SuppressIf(), Op(EFI_IFR_TRUE_OP), Text(10), EndCondition(), EndForm()}));
  TestStatement stranger = form[1];
  TestStatement* list[] = {&form[0], &form[2], &form[3]};
  EXPECT_EQ(UiEvaluateCondition(&stranger, &form[1].Condition, list, 3, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(form[2].Flags, 0);
}

}  // namespace
