#include "setup_ui/widgets/form_statements.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/draw_mode.h"
#include "uefi/ifr.h"

namespace {

constexpr UINT32 SCRATCH_FIRST = 512;
constexpr UINT32 SCRATCH_GROWTH = 128;

bool MayBuild(UINT8 Opcode) {
  // The class test lets the builder use UiStatementClass(op) without checking for null again.
  return (Opcode <= EFI_IFR_DISABLE_IF_OP || Opcode == EFI_IFR_ORDERED_LIST_OP) && UiStatementClass(Opcode) != nullptr;
}

// Collects statement pointers, growing while the walk goes on.
struct Scratch {
  UI_STATEMENT** Items;
  UINT32 Count;
  UINT32 Capacity;
};

bool Push(Scratch* S, UI_STATEMENT* Statement) {
  // Grows while one slot is still free: with a capacity of 512, the push at count 511 first
  // enlarges the array to 640.
  if (S->Capacity - S->Count < 2) {
    const UINT32 grown = S->Capacity + SCRATCH_GROWTH;
    auto* items = static_cast<UI_STATEMENT**>(
        ReallocatePool(S->Capacity * sizeof(UI_STATEMENT*), grown * sizeof(UI_STATEMENT*), S->Items));
    // On failure the old array and its count stay valid, so the caller can still destroy what was
    // gathered.
    if (items == nullptr) return false;
    S->Items = items;
    S->Capacity = grown;
  }
  S->Items[S->Count++] = Statement;
  return true;
}

VOID DestroyAll(Scratch* S) {
  for (UINT32 i = 0; i < S->Count; ++i) UiDestroyStatement(&S->Items[i]);
  FreePool(S->Items);
  S->Count = S->Capacity = 0;
}

UINT64 RowsOf(const UI_STATEMENT* Statement) {
  if (mTextMode) return Statement->TextLine != nullptr ? 1 : 0;
  return Statement->NormalImage.Height;
}

}  // namespace

EFI_STATUS UiBuildStatementList(UI_FORM* Form) {
  if (Form == nullptr) return EFI_INVALID_PARAMETER;
  UiReleaseStatements(Form);
  const UINT8* stream = Form->Stream;
  if (stream == nullptr || Form->StreamLength < 2 || stream[0] != EFI_IFR_FORM_OP) return EFI_NOT_FOUND;
  const EFI_HII_HANDLE hiiHandle = Form->FormSet != nullptr ? Form->FormSet->HiiHandle : nullptr;
  Scratch scratch = {static_cast<UI_STATEMENT**>(AllocatePool(SCRATCH_FIRST * sizeof(UI_STATEMENT*))), 0, SCRATCH_FIRST};
  if (scratch.Items == nullptr) return EFI_OUT_OF_RESOURCES;
  UI_STATEMENT* lastBuilt = nullptr;  // what a REFRESH marks
  for (UINT32 at = 0; at < Form->StreamLength;) {
    const UINT8 op = stream[at];
    if (op == UI_OP_END_FORM || op == EFI_IFR_DISABLE_IF_OP || at + 2 > Form->StreamLength) break;
    const UINT32 length = stream[at + 1] & EFI_IFR_LENGTH_MASK;
    if (length < 2 || at + length > Form->StreamLength) break;
    if (MayBuild(op)) {
      if (op == EFI_IFR_REFRESH_OP) {
        if (lastBuilt != nullptr) lastBuilt->Flags |= UI_STATEMENT_REFRESHED;
      } else if (UiStatementClass(op)->Create == nullptr) {
        lastBuilt = nullptr;
      } else {
        UI_STATEMENT* statement = nullptr;
        // A statement its class refuses is left out; one that found no memory fails the list.
        if (UiCreateStatement(stream + at, hiiHandle, &statement) == EFI_OUT_OF_RESOURCES) {
          DestroyAll(&scratch);
          return EFI_OUT_OF_RESOURCES;
        }
        if (statement != nullptr) {
          statement->Form = Form;
          if (!Push(&scratch, statement)) {
            UiDestroyStatement(&statement);
            DestroyAll(&scratch);
            return EFI_OUT_OF_RESOURCES;
          }
          lastBuilt = statement;
        }
      }
    }
    at += length;
  }
  if (scratch.Count == 0) {
    FreePool(scratch.Items);
    return EFI_NOT_FOUND;
  }
  Form->Statements = static_cast<UI_STATEMENT**>(AllocateCopyPool(scratch.Count * sizeof(UI_STATEMENT*), scratch.Items));
  if (Form->Statements == nullptr) {
    DestroyAll(&scratch);
    return EFI_OUT_OF_RESOURCES;
  }
  Form->StatementCount = scratch.Count;
  FreePool(scratch.Items);
  return EFI_SUCCESS;
}

EFI_STATUS UiBuildRefreshList(UI_FORM* Form) {
  if (Form == nullptr) return EFI_INVALID_PARAMETER;
  FreePool(Form->RefreshList);
  Form->RefreshCount = 0;
  // In graphics mode a TIME statement is always listed; in text mode it needs a mark like the
  // others. A marked statement directly after a TIME is left out: for TIME at index 0 and a marked
  // statement at index 1, graphics mode lists only index 0.
  auto refreshed = [Form](UINT32 Index) {
    const UI_STATEMENT* statement = Form->Statements[Index];
    const bool afterTime = Index > 0 && Form->Statements[Index - 1]->Opcode == EFI_IFR_TIME_OP;
    const bool marked = (statement->Flags & UI_STATEMENT_REFRESHED) != 0 && !afterTime;
    return marked || (!mTextMode && statement->Opcode == EFI_IFR_TIME_OP);
  };
  UINT32 count = 0;
  for (UINT32 i = 0; i < Form->StatementCount; ++i) count += refreshed(i) ? 1 : 0;
  if (count == 0) return EFI_SUCCESS;
  // RefreshCount has 16 bits, so a count of 65536 would wrap to 0.
  if (count > 0xFFFF) count = 0xFFFF;
  Form->RefreshList = static_cast<UI_REFRESH_ENTRY*>(AllocateZeroPool(count * sizeof(UI_REFRESH_ENTRY)));
  if (Form->RefreshList == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT64 rowsAbove = 0;
  for (UINT32 i = 0; i < Form->StatementCount && Form->RefreshCount < count; ++i) {
    // The entry takes the sum before its own rows are added: after statements of 20 and 30 rows,
    // the third gets RowsAbove 50.
    if (refreshed(i)) Form->RefreshList[Form->RefreshCount++] = {Form->Statements[i], UI_REFRESH_INTERVAL, nullptr, rowsAbove};
    rowsAbove += RowsOf(Form->Statements[i]);
  }
  return EFI_SUCCESS;
}

VOID UiReleaseStatements(UI_FORM* Form) {
  if (Form == nullptr) return;
  for (UINT32 i = 0; i < Form->StatementCount; ++i) UiDestroyStatement(&Form->Statements[i]);
  FreePool(Form->Statements);
  Form->StatementCount = 0;
  FreePool(Form->RefreshList);
  Form->RefreshCount = 0;
}
