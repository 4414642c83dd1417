// The condition statements SUPPRESS_IF, GRAY_OUT_IF and DISABLE_IF: each render, each
// activation and each walk of an option list runs the condition over its scope in the
// owning form's statement list.
#include "lib/pool.h"
#include "setup_ui/widgets/condition.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement_classes.h"

namespace {

// Header has to stay the first member, because statement pointers are cast to this type and back.
struct UI_CONDITION {
  UI_STATEMENT Header;
  UI_CONDITION_EXPRESSION Expression;
};

EFI_STATUS EFIAPI CreateCondition(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  auto* condition = reinterpret_cast<UI_CONDITION*>(UiAllocateStatement(sizeof(UI_CONDITION), Opcode[0]));
  if (condition == nullptr) return EFI_OUT_OF_RESOURCES;
  // *Statement is set only after the capture succeeds. On failure the object is freed here, and
  // UiCreateStatement, still seeing null, does not destroy it a second time.
  const EFI_STATUS status = UiCaptureCondition(Opcode, HiiHandle, &condition->Expression);
  if (EFI_ERROR(status)) {
    FreePool(condition);
    return status;
  }
  *Statement = &condition->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyCondition(UI_STATEMENT* Statement) {
  auto* condition = reinterpret_cast<UI_CONDITION*>(Statement);
  UiReleaseCondition(&condition->Expression);
  FreePool(condition);
}

}  // namespace

// The cast holds only for objects built by CreateCondition, so the option evaluator table may name
// this function only for opcodes of mConditionClass. Form and form set are both needed: one
// supplies the statement list, the other the source for expression values.
EFI_STATUS EFIAPI UiRunConditionStatement(UI_STATEMENT* Statement) {
  auto* condition = reinterpret_cast<UI_CONDITION*>(Statement);
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  if (form == nullptr || form->FormSet == nullptr) return EFI_NOT_READY;
  return UiEvaluateCondition(Statement, &condition->Expression, form->Statements, form->StatementCount,
                             &form->FormSet->ExpressionSource);
}

// All three render slots and Activate share one function, so the condition is evaluated again
// whichever state is rendered.
const UI_STATEMENT_CLASS mConditionClass = {CreateCondition,         DestroyCondition,        nullptr,
                                            UiRunConditionStatement, UiRunConditionStatement, UiRunConditionStatement,
                                            UiRunConditionStatement};
