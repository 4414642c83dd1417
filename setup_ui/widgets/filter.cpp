// Statement visibility: the statement's own flags, then every STATEMENT_FILTER_PROTOCOL
// instance of the platform. Instances are collected once, the first time the UI is told
// that filters changed, and kept for the driver's lifetime.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/statement.h"

namespace {

STATEMENT_FILTER_PROTOCOL** mStatementFilters = nullptr;
UINTN mStatementFilterCount = 0;

// The array has room for every handle, but the count covers only the instances that could be
// opened, so the list has no gaps. When no handle is found or the allocation fails, both globals
// keep their values.
VOID CollectFilters() {
  UINTN handleCount = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &STATEMENT_FILTER_PROTOCOL_GUID, nullptr, &handleCount, &handles)) ||
      handleCount == 0) {
    if (handles != nullptr) gBS->FreePool(handles);
    return;
  }
  auto* filters = static_cast<STATEMENT_FILTER_PROTOCOL**>(AllocateZeroPool(handleCount * sizeof(VOID*)));
  if (filters != nullptr) {
    UINTN found = 0;
    for (UINTN index = 0; index < handleCount; ++index) {
      VOID* interface = nullptr;
      if (!EFI_ERROR(gBS->HandleProtocol(handles[index], &STATEMENT_FILTER_PROTOCOL_GUID, &interface)) &&
          interface != nullptr) {
        filters[found++] = static_cast<STATEMENT_FILTER_PROTOCOL*>(interface);
      }
    }
    mStatementFilters = filters;
    mStatementFilterCount = found;
  }
  gBS->FreePool(handles);
}

}  // namespace

EFI_STATUS UiGetStatementVisibility(UI_STATEMENT* Statement, UI_FILTER_RESULT* Result) {
  if (Result == nullptr || Statement == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 flags = Statement->Flags;
  Result->Hidden = (flags & UI_STATEMENT_SUPPRESSED) != 0;
  Result->Greyed = (flags & UI_STATEMENT_GREYED) != 0;
  // The low four bits are compared as one number, not tested as separate flags.
  Result->Selectable = (flags & 0x0F) == UI_STATEMENT_QUESTION;
  // Until FiltersChanged is raised for the first time the filter count is 0, and the statement's
  // own flags decide alone.
  if (mSetupUiFlags.FiltersChanged != 0) {
    if (mStatementFilters == nullptr) CollectFilters();
    mSetupUiFlags.FiltersChanged = 0;
  }
  for (UINTN index = 0; index < mStatementFilterCount; ++index) {
    // Each filter works on a copy, so a call that fails leaves no trace in Result. The copy
    // carries what earlier filters decided.
    UI_FILTER_RESULT answer = *Result;
    if (EFI_ERROR(mStatementFilters[index]->Filter(Statement->Opcode, Statement, UiGetStatementInfo, &answer)))
      continue;
    // Answers only add restrictions: once one filter has hidden the statement, a later answer with
    // Hidden FALSE does not show it again. In the same way Selectable can be lost here but not
    // regained.
    if (answer.Hidden) Result->Hidden = TRUE;
    if (answer.Greyed) Result->Greyed = TRUE;
    if (Result->Selectable) Result->Selectable = answer.Selectable && !answer.Hidden && !answer.Greyed;
  }
  return EFI_SUCCESS;
}

VOID UiForgetStatementFilters() {
  FreePool(mStatementFilters);
  mStatementFilterCount = 0;
}
