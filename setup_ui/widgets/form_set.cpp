#include "setup_ui/widgets/form_set.h"

#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/widgets/form_compile.h"
#include "setup_ui/widgets/form_statements.h"

UI_FORM_SET** mFormSets = nullptr;
UINT32 mFormSetCount = 0;

namespace {

// Forms replaced while a form set was rebuilt during a driver callback. The statement whose
// activation led to the callback is still running, so they are freed only with the form sets.
struct RETIRED_FORMS {
  RETIRED_FORMS* Next;
  UI_FORM** Forms;
  UINT16 FormCount;
  UI_QUESTION_ENTRY* Questions;
};
RETIRED_FORMS* mRetiredForms = nullptr;

VOID FreeForm(UI_FORM** Form) {
  UI_FORM* form = *Form;
  if (form == nullptr) return;
  // The statements were created from opcodes inside the stream, so they are released before it.
  UiReleaseStatements(form);
  FreePool(form->Stream);
  FreePool(form->Title);
  UiFreeBitmap(&form->VisualPage);
  UiFreeBitmap(&form->HitPage);
  FreePool(form->TextPage);
  FreePool(form->TextAttributes);
  FreePool(*Form);
}

VOID FreeForms(UI_FORM** Forms, UINT16 Count) {
  for (UINT16 i = 0; i < Count; ++i) FreeForm(&Forms[i]);
  FreePool(Forms);
}

VOID FreeRetiredForms() {
  while (mRetiredForms != nullptr) {
    RETIRED_FORMS* retired = mRetiredForms;
    // Unlinked before anything is freed, since the Next pointer lives in the record itself.
    mRetiredForms = retired->Next;
    FreeForms(retired->Forms, retired->FormCount);
    FreePool(retired->Questions);
    FreePool(retired);
  }
}

// Moves the forms and questions of FormSet to the retired list; frees them at once when
// the list cannot take them.
VOID RetireForms(UI_FORM_SET* FormSet) {
  auto* retired = static_cast<RETIRED_FORMS*>(AllocateZeroPool(sizeof(RETIRED_FORMS)));
  if (retired == nullptr) {
    UiReleaseForms(FormSet);
    return;
  }
  *retired = {mRetiredForms, FormSet->Forms, FormSet->FormCount, FormSet->Questions};
  mRetiredForms = retired;
  // The retired record now owns these arrays. Clearing the fields prevents a second free and gives
  // UiCompileFormSet the empty form set it requires.
  FormSet->Forms = nullptr;
  FormSet->FormCount = 0;
  FormSet->Questions = nullptr;
  FormSet->QuestionCount = 0;
}

VOID RefetchTitle(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID TitleId, CHAR16** Title) {
  CHAR16* title = HiiGetString(HiiHandle, TitleId, nullptr);
  if (title == nullptr && *Title != nullptr) return;  // keep the old text rather than none
  FreePool(*Title);
  *Title = title;
}

}  // namespace

EFI_STATUS UiParseFormSet(UI_FORM_SET* FormSet) {
  if (FormSet == nullptr) return EFI_INVALID_PARAMETER;
  if (FormSet->Forms != nullptr || FormSet->Questions != nullptr) RetireForms(FormSet);
  EFI_STATUS status = UiCompileFormSet(FormSet);
  for (UINT16 i = 0; i < FormSet->FormCount; ++i) {
    UI_FORM* form = FormSet->Forms[i];
    form->Title = HiiGetString(FormSet->HiiHandle, form->TitleId, nullptr);
    // A form without statements shows nothing; the others still load. Memory running out is
    // no form's fault: it is reported, so that nothing shows half built as if whole.
    const EFI_STATUS listed = UiBuildStatementList(form);
    if (!EFI_ERROR(listed) && EFI_ERROR(UiBuildRefreshList(form))) status = EFI_OUT_OF_RESOURCES;
    if (listed == EFI_OUT_OF_RESOURCES) status = EFI_OUT_OF_RESOURCES;
  }
  return status;
}

VOID UiReleaseForms(UI_FORM_SET* FormSet) {
  if (FormSet == nullptr) return;
  FreeForms(FormSet->Forms, FormSet->FormCount);
  FormSet->FormCount = 0;
  FreePool(FormSet->Questions);
  FormSet->QuestionCount = 0;
  // The expression source holds its own pointer to questions; it is cleared along with the table
  // so that conditions do not read freed entries.
  FormSet->ExpressionSource.Questions = nullptr;
  FormSet->ExpressionSource.QuestionCount = 0;
}

VOID UiFreeFormSet(UI_FORM_SET** FormSet) {
  if (FormSet == nullptr || *FormSet == nullptr) return;
  UiReleaseForms(*FormSet);
  FreePool((*FormSet)->Package);
  FreePool((*FormSet)->Title);
  FreePool(*FormSet);
}

VOID UiReleaseFormSets() {
  for (UINT32 i = 0; i < mFormSetCount; ++i) UiFreeFormSet(&mFormSets[i]);
  FreePool(mFormSets);
  mFormSetCount = 0;
  // Comes last and does not depend on the count, so forms retired by earlier rebuilds are freed
  // even when no form set is loaded.
  FreeRetiredForms();
}

UI_FORM_SET* UiFindFormSet(const EFI_GUID* FormSetGuid) {
  if (FormSetGuid == nullptr) return nullptr;
  for (UINT32 i = 0; i < mFormSetCount; ++i) {
    // If two form sets share a GUID, the one loaded first is returned.
    if (CompareGuid(&mFormSets[i]->Guid, FormSetGuid)) return mFormSets[i];
  }
  return nullptr;
}

UI_FORM* UiFindForm(const UI_FORM_SET* FormSet, UINT16 FormId) {
  // UiCurrentForm passes the result of UiFindFormSet straight in, so a null form set must be
  // accepted here.
  if (FormSet == nullptr) return nullptr;
  for (UINT16 i = 0; i < FormSet->FormCount; ++i) {
    if (FormSet->Forms[i]->FormId == FormId) return FormSet->Forms[i];
  }
  return nullptr;
}

VOID UiReloadFormSetTitles() {
  for (UINT32 i = 0; i < mFormSetCount; ++i) {
    UI_FORM_SET* formSet = mFormSets[i];
    // When no new string is available RefetchTitle keeps the old title, so one missing translation
    // does not blank it.
    RefetchTitle(formSet->HiiHandle, formSet->TitleId, &formSet->Title);
    for (UINT16 f = 0; f < formSet->FormCount; ++f) {
      RefetchTitle(formSet->HiiHandle, formSet->Forms[f]->TitleId, &formSet->Forms[f]->Title);
    }
  }
}
