// The statement class table, building and destroying statement objects, and the record
// that statement filters read.
#include "setup_ui/widgets/statement.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/ifr.h"
#include "setup_ui/widgets/date_time.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement_classes.h"

namespace {

// Opcodes that are accepted and build nothing.
const UI_STATEMENT_CLASS mEmptyClass = {};

// REFRESH only marks the statement before it (the form does that); it builds no object.
EFI_STATUS EFIAPI CreateNothing(UI_STATEMENT** Statement, const UINT8*, EFI_HII_HANDLE) {
  *Statement = nullptr;
  return EFI_SUCCESS;
}
const UI_STATEMENT_CLASS mRefreshClass = {CreateNothing};

// Indexed by opcode; a null entry has no class and is never built.
const UI_STATEMENT_CLASS* const mStatementClasses[UI_STATEMENT_MAX_OPCODE + 1] = {
    nullptr,           // 0x00
    &mMarkerClass,     // 0x01 FORM
    &mSubtitleClass,   // 0x02 SUBTITLE
    &mTextClass,       // 0x03 TEXT
    &mEmptyClass,      // 0x04 IMAGE
    &mOneOfClass,      // 0x05 ONE_OF
    &mCheckBoxClass,   // 0x06 CHECKBOX
    &mNumericClass,    // 0x07 NUMERIC
    &mEmptyClass,      // 0x08 PASSWORD
    &mOneOfOptionClass,  // 0x09 ONE_OF_OPTION
    &mConditionClass,  // 0x0A SUPPRESS_IF
    &mMarkerClass,     // 0x0B LOCKED
    &mActionClass,     // 0x0C ACTION
    &mMarkerClass,     // 0x0D RESET_BUTTON
    &mMarkerClass,     // 0x0E FORM_SET
    &mRefClass,        // 0x0F REF
    &mMarkerClass,     // 0x10 end of an option list
    &mEmptyClass,      // 0x11 INCONSISTENT_IF
    &mEmptyClass,      // 0x12 EQ_ID_VAL
    &mEmptyClass,      // 0x13 EQ_ID_ID
    &mEmptyClass,      // 0x14 EQ_ID_VAL_LIST
    &mEmptyClass,      // 0x15 AND
    &mEmptyClass,      // 0x16 OR
    &mEmptyClass,      // 0x17 NOT
    &mMarkerClass,     // 0x18 end of a condition
    &mConditionClass,  // 0x19 GRAY_OUT_IF
    &mDateClass,       // 0x1A DATE
    &mTimeClass,       // 0x1B TIME
    &mStringClass,     // 0x1C STRING
    &mRefreshClass,    // 0x1D REFRESH
    &mConditionClass,  // 0x1E DISABLE_IF
    &mEmptyClass,      // 0x1F ANIMATION
    &mEmptyClass,      // 0x20 TO_LOWER
    &mEmptyClass,      // 0x21 TO_UPPER
    nullptr,           // 0x22 MAP
    &mOrderedListClass,  // 0x23 ORDERED_LIST
    nullptr,           // 0x24 VARSTORE
    nullptr,           // 0x25 VARSTORE_NAME_VALUE
    nullptr,           // 0x26 VARSTORE_EFI
};

// Run while walking the options of a choice, indexed by opcode like the classes: the
// conditions inside an option list; the option entry belongs to the choice's renderer.
constexpr UI_STATEMENT_OPERATION kCond = UiRunConditionStatement;
const UI_STATEMENT_OPERATION mOptionEvaluators[UI_STATEMENT_MAX_OPCODE + 1] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x00-0x07
    nullptr, nullptr, kCond,   nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x08-0x0F: SUPPRESS_IF
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x10-0x17
    nullptr, kCond,   nullptr, nullptr, nullptr, nullptr, kCond,   nullptr,  // 0x18-0x1F: GRAY_OUT_IF, DISABLE_IF
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,           // 0x20-0x26
};

}  // namespace

UI_STATEMENT_OPERATION UiOptionEvaluator(UINT8 Opcode) {
  return Opcode <= UI_STATEMENT_MAX_OPCODE ? mOptionEvaluators[Opcode] : nullptr;
}

const UI_STATEMENT_CLASS* UiStatementClass(UINT8 Opcode) {
  return Opcode <= UI_STATEMENT_MAX_OPCODE ? mStatementClasses[Opcode] : nullptr;
}

EFI_STATUS UiCreateStatement(const UINT8* Opcode, EFI_HII_HANDLE HiiHandle, UI_STATEMENT** Statement) {
  if (Opcode == nullptr || Statement == nullptr) return EFI_INVALID_PARAMETER;
  *Statement = nullptr;
  const UI_STATEMENT_CLASS* statementClass = UiStatementClass(Opcode[0]);
  if (statementClass == nullptr) return EFI_UNSUPPORTED;
  if (statementClass->Create == nullptr) return EFI_SUCCESS;
  UI_STATEMENT* built = nullptr;
  const EFI_STATUS status = statementClass->Create(&built, Opcode, HiiHandle);
  if (EFI_ERROR(status)) {
    if (built != nullptr) UiDestroyStatement(&built);
    return status;
  }
  *Statement = built;
  return EFI_SUCCESS;
}

VOID UiDestroyStatement(UI_STATEMENT** Statement) {
  if (Statement == nullptr || *Statement == nullptr) return;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(*Statement);
  if (statementClass != nullptr && statementClass->Destroy != nullptr) {
    statementClass->Destroy(*Statement);
    *Statement = nullptr;
    return;
  }
  UiReleaseStatementHeader(*Statement);
  FreePool(*Statement);
}

EFI_STATUS EFIAPI UiGetStatementInfo(VOID* Object, UI_STATEMENT_INFO* Info) {
  if (Info == nullptr) return EFI_INVALID_PARAMETER;
  ZeroMem(Info, sizeof(*Info));
  auto* statement = static_cast<UI_STATEMENT*>(Object);
  if (statement == nullptr || statement->Opcode > UI_STATEMENT_MAX_OPCODE) return EFI_INVALID_PARAMETER;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
  if (statementClass == nullptr || statementClass->GetInfo == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_STATUS status = statementClass->GetInfo(statement, &Info->PromptId, &Info->StorageName, &Info->StorageGuid);
  if (EFI_ERROR(status)) return status;
  const auto* form = static_cast<const UI_FORM*>(statement->Form);
  if (form != nullptr && form->FormSet != nullptr) {
    Info->HiiHandle = form->FormSet->HiiHandle;
    Info->TitleId = form->FormSet->TitleId;
  }
  return EFI_SUCCESS;
}
