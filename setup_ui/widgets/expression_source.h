// What the condition expressions read of a form set: its question table and, through the
// variable-store registry, the buffers behind the questions. The form-set model fills one
// UI_EXPRESSION_SOURCE per form set.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"

// One question of a form set's compacted `Questions` table.
struct UI_QUESTION_ENTRY {
  UINT16 QuestionId;
  UINT16 VarStoreId;
  UINT16 VarOffset;
  UINT8 Reserved;
  UINT8 Flags;  // NUMERIC, DATE, TIME: the opcode's flags byte (width in bits 0-1); else 0
};
static_assert(sizeof(UI_QUESTION_ENTRY) == 8);

// The variable store VarStoreId of the form set HiiHandle: its buffer and size in bytes,
// or NULL when the form set has no such store.
typedef UINT8*(EFIAPI* UI_FIND_STORAGE_BUFFER)(UINT16 VarStoreId, EFI_HII_HANDLE HiiHandle, UINT64* Size);

struct UI_EXPRESSION_SOURCE {
  EFI_HII_HANDLE HiiHandle;           // the form set: its stores and its strings (MATCH)
  const UI_QUESTION_ENTRY* Questions;  // ascending QuestionId, no zero ids
  UINT32 QuestionCount;
  UI_FIND_STORAGE_BUFFER FindStorageBuffer;
};

// The stored value of question QuestionId, read at its VarOffset with its width (flags & 3:
// 1, 2, 4 or 8 bytes). 0 for an unknown question, a missing store, or a value that would
// lie outside the store's buffer.
UINT64 UiGetQuestionValue(const UI_EXPRESSION_SOURCE* Source, UINT16 QuestionId);

// The value of VarStoreId at Offset, of width 1 << (Type & 3) bytes (the IFR number type),
// read as a question's value is; 0 for a missing store or a value outside its buffer.
UINT64 UiGetStoredValue(const UI_EXPRESSION_SOURCE* Source, UINT16 VarStoreId, UINT16 Offset, UINT8 Type);
