/*
 * Turns a form set's IFR package into one opcode stream per form and a table of its questions.
 * UiCompileFormSet sizes the buffers from the package, then Walk visits the opcodes once,
 * registering variable stores, recording questions by id and keeping a stack of open scopes.
 * Opcodes inside a form collect in a shared work buffer, where ENDs become markers naming what
 * they close, and the form's own END copies the buffer into the form. Finally the sparse question
 * table is packed in id order for the lookups of the condition expressions.
 */
#include "setup_ui/widgets/form_compile.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/storage.h"
#include "uefi/ifr.h"

namespace {

constexpr UINT32 QUESTION_TABLE_ENTRIES = 0x10000;  // indexed by every possible QuestionId
constexpr UINT32 QUESTION_HEADER_END = 12;          // opcode header + statement header + id, store, offset
constexpr UINT32 QUESTION_FLAGS_OFFSET = 13;        // NUMERIC, DATE, TIME: their own flags byte

bool IsQuestion(UINT8 Opcode) {
  switch (Opcode) {
    case EFI_IFR_ONE_OF_OP: case EFI_IFR_CHECKBOX_OP: case EFI_IFR_NUMERIC_OP: case EFI_IFR_ACTION_OP:
    case EFI_IFR_REF_OP: case EFI_IFR_NO_SUBMIT_IF_OP: case EFI_IFR_DATE_OP: case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP: case EFI_IFR_ORDERED_LIST_OP: return true;
    default: return false;
  }
}

bool KeepsOwnFlags(UINT8 Opcode) {
  return Opcode == EFI_IFR_NUMERIC_OP || Opcode == EFI_IFR_DATE_OP || Opcode == EFI_IFR_TIME_OP;
}

bool IsCondition(UINT8 Opcode) {
  return Opcode == EFI_IFR_SUPPRESS_IF_OP || Opcode == EFI_IFR_GRAY_OUT_IF_OP || Opcode == EFI_IFR_DISABLE_IF_OP;
}

bool HasOptionList(UINT8 Opcode) {
  switch (Opcode) {
    case EFI_IFR_ONE_OF_OP: case EFI_IFR_CHECKBOX_OP: case EFI_IFR_ORDERED_LIST_OP: case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP: return true;
    default: return false;
  }
}

// Operands in the opcode stream need not be aligned, so they are copied out rather than read
// through a UINT16 pointer.
UINT16 ReadUint16(const UINT8* Bytes) {
  UINT16 value;
  CopyMem(&value, Bytes, sizeof(value));
  return value;
}

// The opcode that opened a scope is kept because an END does not say what it closes.
struct Scope {
  UINT8 Opcode;
  bool Expression;  // the scope of a condition's expression, or one nested in it
};

// State of one compile run over a package.
struct Compiler {
  UI_FORM_SET* FormSet;
  UI_STORAGE_FORM_SET Owner;
  UI_QUESTION_ENTRY* Questions;  // QUESTION_TABLE_ENTRIES, indexed by QuestionId
  Scope* Scopes;
  UINT32 ScopeDepth;
  UINT32 ScopeCapacity;
  // One buffer serves all forms in turn: StartForm resets WorkLength and FinishForm copies the
  // bytes out.
  UINT8* Work;  // the current form's stream
  UINT32 WorkLength;
  UINT32 WorkCapacity;
  UI_FORM* Form;  // the form being compiled, NULL outside a form
  UINT32 FormCapacity;
};

VOID Append(Compiler* C, const UINT8* Bytes, UINT32 Length) {
  // Opcodes outside a form are dropped here, which lets Walk append without asking where it is.
  if (C->Form == nullptr || C->WorkLength + Length > C->WorkCapacity) return;
  CopyMem(C->Work + C->WorkLength, Bytes, Length);
  C->WorkLength += Length;
}

VOID AppendMarker(Compiler* C, UINT8 Marker) {
  const UINT8 bytes[] = {Marker, UI_MARKER_LENGTH};
  Append(C, bytes, sizeof(bytes));
}

EFI_STATUS StartForm(Compiler* C, const UINT8* Opcode, UINT32 Length) {
  // A form that is cut short or exceeds the capacity is skipped, not treated as an error. With
  // Form NULL its contents are dropped, and its END finds nothing to finish.
  if (Length < sizeof(EFI_IFR_FORM) || C->FormSet->FormCount >= C->FormCapacity) {
    C->Form = nullptr;
    return EFI_SUCCESS;
  }
  UI_FORM* form = static_cast<UI_FORM*>(AllocateZeroPool(sizeof(UI_FORM)));
  if (form == nullptr) return EFI_OUT_OF_RESOURCES;
  form->FormId = ReadUint16(Opcode + offsetof(EFI_IFR_FORM, FormId));
  form->TitleId = ReadUint16(Opcode + offsetof(EFI_IFR_FORM, FormTitle));
  form->FormSet = C->FormSet;
  // The form is listed before its stream exists. If the walk stops inside it, it stays in Forms
  // with a null Stream and a StreamLength of 0.
  C->FormSet->Forms[C->FormSet->FormCount++] = form;
  C->Form = form;
  C->WorkLength = 0;
  Append(C, Opcode, Length);
  return EFI_SUCCESS;
}

EFI_STATUS FinishForm(Compiler* C) {
  if (C->Form == nullptr) return EFI_SUCCESS;
  // The end of a stream is a single byte without a length byte, unlike the markers, so a reader
  // has to test for it before reading a length.
  const UINT8 end = UI_OP_END_FORM;
  Append(C, &end, 1);
  C->Form->Stream = static_cast<UINT8*>(AllocateCopyPool(C->WorkLength, C->Work));
  if (C->Form->Stream == nullptr) return EFI_OUT_OF_RESOURCES;
  C->Form->StreamLength = C->WorkLength;
  C->Form = nullptr;
  return EFI_SUCCESS;
}

VOID EnterQuestion(Compiler* C, const UINT8* Opcode, UINT32 Length) {
  // Only opcodes long enough to carry a question header are read.
  if (Length < QUESTION_HEADER_END) return;
  const UINT16 id = ReadUint16(Opcode + 6);
  if (id == 0) return;
  // Any 16-bit id falls inside the table's 0x10000 entries. A repeated id overwrites the earlier
  // entry, so the last question in the package wins.
  UI_QUESTION_ENTRY* entry = &C->Questions[id];
  entry->QuestionId = id;
  entry->VarStoreId = ReadUint16(Opcode + 8);
  entry->VarOffset = ReadUint16(Opcode + 10);
  entry->Reserved = 0;
  // An opcode of exactly 13 bytes ends before offset 13 and gets 0, which UiGetQuestionValue reads
  // as a width of one byte.
  entry->Flags = KeepsOwnFlags(Opcode[0]) && Length > QUESTION_FLAGS_OFFSET ? Opcode[QUESTION_FLAGS_OFFSET] : 0;
}

// Replaces an END by the marker of the scope it closes. *Done is set when it closes the
// form set.
EFI_STATUS CloseScope(Compiler* C, bool* Done) {
  // An END with no open scope is ignored.
  if (C->ScopeDepth == 0) return EFI_SUCCESS;
  const Scope closed = C->Scopes[--C->ScopeDepth];
  // Tested before the opcode, since a scope inside an expression closes as part of it whatever
  // opened it. Scopes that match none of these cases, such as that of a NUMERIC, close without a
  // marker.
  if (closed.Expression) {
    AppendMarker(C, UI_OP_END_EXPRESSION);
  } else if (IsCondition(closed.Opcode)) {
    AppendMarker(C, UI_OP_END_CONDITION);
  } else if (HasOptionList(closed.Opcode)) {
    AppendMarker(C, UI_OP_END_OPTIONS);
  } else if (closed.Opcode == EFI_IFR_FORM_OP) {
    return FinishForm(C);
  } else if (closed.Opcode == EFI_IFR_FORM_SET_OP) {
    *Done = true;
  }
  return EFI_SUCCESS;
}

EFI_STATUS Walk(Compiler* C) {
  const UINT8* package = C->FormSet->Package;
  const UINT32 length = C->FormSet->PackageLength;
  bool followsCondition = false;
  for (UINT32 at = sizeof(EFI_HII_PACKAGE_HEADER); at + sizeof(EFI_IFR_OP_HEADER) <= length;) {
    const UINT8* opcode = package + at;
    const UINT8 op = opcode[0];
    const UINT32 opLength = opcode[1] & EFI_IFR_LENGTH_MASK;
    // A zero length gives no way to advance, so the walk ends here and keeps the forms finished so
    // far.
    if (opLength == 0) return EFI_SUCCESS;
    if (at + opLength > length) return EFI_BAD_BUFFER_SIZE;
    // The package end is accepted only as the very last opcode.
    if (op == UI_OP_END_PACKAGE) return at + opLength == length ? EFI_SUCCESS : EFI_BAD_BUFFER_SIZE;
    // Must be worked out before this opcode's own scope is pushed, as it looks at the enclosing
    // one. For SUPPRESS_IF, a scoped AND-type expression, END, a question, END, the first END
    // closes the expression and becomes UI_OP_END_EXPRESSION; the second closes SUPPRESS_IF and
    // becomes UI_OP_END_CONDITION.
    const bool expressionScope = followsCondition || (C->ScopeDepth > 0 && C->Scopes[C->ScopeDepth - 1].Expression);
    followsCondition = false;
    if (IsQuestion(op)) EnterQuestion(C, opcode, opLength);
    if ((opcode[1] & EFI_IFR_SCOPE_BIT) != 0 && op != EFI_IFR_END_OP && C->ScopeDepth < C->ScopeCapacity) {
      C->Scopes[C->ScopeDepth++] = {op, expressionScope};
    }
    EFI_STATUS status = EFI_SUCCESS;
    bool done = false;
    switch (op) {
      case EFI_IFR_FORM_OP: status = StartForm(C, opcode, opLength); break;
      // These leave nothing in a stream, but their scopes were pushed above, so their ENDs still
      // pair up.
      case EFI_IFR_FORM_SET_OP: case EFI_IFR_DEFAULTSTORE_OP: case EFI_IFR_GUID_OP: break;
      case EFI_IFR_VARSTORE_OP:
        // A store the registry cannot take reads as zeros; the form set still loads.
        if (UiCreateStorage(&C->Owner, reinterpret_cast<const EFI_IFR_VARSTORE*>(opcode)) == EFI_OUT_OF_RESOURCES) {
          status = EFI_OUT_OF_RESOURCES;
        }
        break;
      case EFI_IFR_END_OP: status = CloseScope(C, &done); break;
      default:
        Append(C, opcode, opLength);
        // Only the opcode directly after a condition starts its expression; the flag is cleared
        // again on the next round.
        followsCondition = IsCondition(op);
        break;
    }
    if (EFI_ERROR(status) || done) return status;
    at += opLength;
  }
  return EFI_SUCCESS;
}

// Steps through the package by the same length bytes as Walk and counts forms that StartForm may
// later skip, so the result is an upper limit for Forms.
UINT32 CountForms(const UINT8* Package, UINT32 Length) {
  UINT32 count = 0;
  for (UINT32 at = sizeof(EFI_HII_PACKAGE_HEADER); at + sizeof(EFI_IFR_OP_HEADER) <= Length;) {
    const UINT32 opLength = Package[at + 1] & EFI_IFR_LENGTH_MASK;
    if (opLength == 0) break;
    if (Package[at] == EFI_IFR_FORM_OP) ++count;
    at += opLength;
  }
  return count;
}

EFI_STATUS CompactQuestions(UI_FORM_SET* FormSet, const UI_QUESTION_ENTRY* Table) {
  UINT32 count = 0;
  // The first pass only counts, so that the packed table can be allocated at its exact size. Index
  // 0 is left out because id 0 marks an unused entry.
  for (UINT32 id = 1; id < QUESTION_TABLE_ENTRIES; ++id) count += Table[id].QuestionId != 0 ? 1 : 0;
  FormSet->QuestionCount = 0;
  if (count == 0) return EFI_SUCCESS;
  FormSet->Questions = static_cast<UI_QUESTION_ENTRY*>(AllocatePool(count * sizeof(UI_QUESTION_ENTRY)));
  if (FormSet->Questions == nullptr) return EFI_OUT_OF_RESOURCES;
  // Going through the ids upwards gives the ascending order that the binary search in FindQuestion
  // needs.
  for (UINT32 id = 1; id < QUESTION_TABLE_ENTRIES; ++id) {
    if (Table[id].QuestionId != 0) FormSet->Questions[FormSet->QuestionCount++] = Table[id];
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS UiCompileFormSet(UI_FORM_SET* FormSet) {
  if (FormSet == nullptr || FormSet->Package == nullptr || FormSet->PackageLength < sizeof(EFI_HII_PACKAGE_HEADER)) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT32 length = FormSet->PackageLength;
  const UINT32 formCapacity = CountForms(FormSet->Package, length);
  PoolPtr<UI_QUESTION_ENTRY> questions = PoolPtr<UI_QUESTION_ENTRY>::AllocateZeroed(QUESTION_TABLE_ENTRIES);
  // An opcode header takes two bytes and an opcode opens at most one scope, so a package of 10
  // bytes needs no more than 10 / 2 + 1 = 6 entries.
  PoolPtr<Scope> scopes = PoolPtr<Scope>::AllocateZeroed(length / sizeof(EFI_IFR_OP_HEADER) + 1);
  PoolPtr<UINT8> work(static_cast<UINT8*>(AllocatePool(length + 2)));
  FormSet->FormCount = 0;
  FormSet->Forms = formCapacity != 0 ? static_cast<UI_FORM**>(AllocateZeroPool(formCapacity * sizeof(UI_FORM*))) : nullptr;
  if (!questions || !scopes || !work || (formCapacity != 0 && FormSet->Forms == nullptr)) return EFI_OUT_OF_RESOURCES;

  Compiler compiler = {};
  compiler.FormSet = FormSet;
  compiler.Owner = {FormSet->HiiHandle, FormSet->Class, FormSet->Guid, FormSet->DriverHandle, FormSet->ConfigAccess};
  compiler.Questions = questions.Get();
  compiler.Scopes = scopes.Get();
  compiler.ScopeCapacity = length / sizeof(EFI_IFR_OP_HEADER) + 1;
  compiler.Work = work.Get();
  // Opcodes keep their length and a two-byte END becomes a two-byte marker, so a form's stream
  // fits; Append drops anything beyond the capacity.
  compiler.WorkCapacity = length + 2;
  // Forms beyond 0xFFFF are skipped by StartForm.
  compiler.FormCapacity = formCapacity > 0xFFFF ? 0xFFFF : formCapacity;
  const EFI_STATUS status = Walk(&compiler);
  // Runs even after a failed walk, so the questions recorded up to that point remain usable. The
  // walk's error takes precedence in the return value.
  const EFI_STATUS compacted = CompactQuestions(FormSet, questions.Get());
  // Has to follow the packing, which sets the Questions pointer and count copied here.
  FormSet->ExpressionSource = {FormSet->HiiHandle, FormSet->Questions, FormSet->QuestionCount, UiFindStorageBuffer};
  return EFI_ERROR(status) ? status : compacted;
}
