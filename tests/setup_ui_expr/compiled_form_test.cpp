// Conditions of a form set built by the form compiler: the expressions it emits, captured
// and evaluated over the form set's own question table and variable store.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "hii/mConditionsForms.h"
#include "hii_fixture.h"
#include "question_store.h"
#include "setup_ui/widgets/condition.h"

namespace expr_test {
namespace {

struct Statement {
  UINT8 Opcode;
  UINT8 Flags;
  UI_CONDITION_EXPRESSION Condition;
};

bool IsQuestion(UINT8 op) {
  switch (op) {
    case EFI_IFR_ONE_OF_OP: case EFI_IFR_CHECKBOX_OP: case EFI_IFR_NUMERIC_OP: case EFI_IFR_ACTION_OP:
    case EFI_IFR_REF_OP: case EFI_IFR_DATE_OP: case EFI_IFR_TIME_OP: case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP: return true;
    default: return false;
  }
}

// The form set's question table and the statement list of its only form, with each
// condition's END turned into the end-of-condition marker and expression ENDs dropped.
class CompiledForm {
 public:
  CompiledForm(const UINT8* package, UINT32 size, EFI_HII_HANDLE hii) {
    std::map<UINT16, UI_QUESTION_ENTRY> questions;
    std::vector<bool> scopeIsCondition;
    for (UINT32 offset = 4; offset < size;) {
      const UINT8* op = package + offset;
      const UINT8 length = op[1] & EFI_IFR_LENGTH_MASK;
      if (UiConditionBit(op[0]) != 0) {
        auto statement = Add(op[0]);
        EXPECT_EQ(UiCaptureCondition(op, hii, &statement->Condition), EFI_SUCCESS);
        offset += statement->Condition.ExpressionLength;
        if ((op[length + 1] & EFI_IFR_SCOPE_BIT) != 0) offset += 2;  // the expression's END
        scopeIsCondition.push_back(true);
        continue;
      }
      if (IsQuestion(op[0])) {
        UI_QUESTION_ENTRY entry = {};
        std::memcpy(&entry.QuestionId, op + 6, 2);
        std::memcpy(&entry.VarStoreId, op + 8, 2);
        std::memcpy(&entry.VarOffset, op + 10, 2);
        if (op[0] == EFI_IFR_NUMERIC_OP || op[0] == EFI_IFR_DATE_OP || op[0] == EFI_IFR_TIME_OP) entry.Flags = op[13];
        questions[entry.QuestionId] = entry;
      }
      if (op[0] == EFI_IFR_END_OP) {
        if (!scopeIsCondition.empty() && scopeIsCondition.back()) Add(UI_OP_END_CONDITION);
        if (!scopeIsCondition.empty()) scopeIsCondition.pop_back();
      } else {
        if (op[0] == EFI_IFR_TEXT_OP) texts_.push_back(Add(op[0]));
        if ((op[1] & EFI_IFR_SCOPE_BIT) != 0) scopeIsCondition.push_back(false);
      }
      offset += length;
    }
    for (const auto& [id, entry] : questions) questions_.push_back(entry);
  }
  ~CompiledForm() {
    for (auto& statement : owned_) UiReleaseCondition(&statement->Condition);
  }

  std::vector<UI_QUESTION_ENTRY> Questions() const { return questions_; }
  void Layout(const UI_EXPRESSION_SOURCE& source) {
    for (Statement* statement : list_) {
      if (UiConditionBit(statement->Opcode) == 0) continue;
      EXPECT_EQ(UiEvaluateCondition(statement, &statement->Condition, list_.data(), static_cast<UINT32>(list_.size()),
                                    &source),
                EFI_SUCCESS);
    }
  }
  UINT8 TextFlags(size_t i) const { return texts_.at(i)->Flags; }

 private:
  Statement* Add(UINT8 opcode) {
    owned_.push_back(std::make_unique<Statement>());
    owned_.back()->Opcode = opcode;
    list_.push_back(owned_.back().get());
    return owned_.back().get();
  }
  std::vector<std::unique_ptr<Statement>> owned_;
  std::vector<Statement*> list_;
  std::vector<Statement*> texts_;
  std::vector<UI_QUESTION_ENTRY> questions_;
};

TEST_F(HiiTest, ConditionsOfACompiledFormSetFollowTheStore) {
  CompiledForm form(mConditionsForms, mConditionsFormsSize, hii_);
  QuestionStore store(form.Questions(), sizeof(CONDITIONS_CONFIG));
  constexpr UINT8 S = UI_STATEMENT_SUPPRESSED, G = UI_STATEMENT_GREYED;
  struct Step {
    CONDITIONS_CONFIG config;
    UINT8 text[4];
  };
  // Texts: 1 suppressed when Mode is 1; 2 greyed when Mode is 2 or 3 and differs from
  // Count; 3 suppressed when Big (four bytes) exceeds 500 or Enabled is set; 4 greyed
  // while the model name matches its pattern, which it always does.
  const Step steps[] = {
      {{0, 0, 0, 0}, {0, 0, 0, G}},
      {{1, 0, 0, 0}, {S, 0, 0, G}},
      {{2, 5, 0, 0}, {0, G, 0, G}},
      {{2, 2, 0, 0}, {0, 0, 0, G}},
      {{3, 0x103, 0x10001, 0}, {0, G, S, G}},  // Count's and Big's upper bytes count
      {{0, 0, 500, 0}, {0, 0, 0, G}},
      {{0, 0, 0, 1}, {0, 0, S, G}},
  };
  for (const Step& step : steps) {
    std::memcpy(store.Buffer().data(), &step.config, sizeof(step.config));
    form.Layout(store.Source(hii_));
    SCOPED_TRACE(testing::Message() << int(step.config.Mode) << "/" << step.config.Count << "/" << step.config.Big
                                    << "/" << int(step.config.Enabled));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(form.TextFlags(i), step.text[i]) << "text " << i + 1;
  }
}

}  // namespace
}  // namespace expr_test
