#include "setup_ui/widgets/expression_source.h"

#include "lib/mem.h"

namespace {

const UI_QUESTION_ENTRY* FindQuestion(const UI_EXPRESSION_SOURCE* Source, UINT16 QuestionId) {
  UINT32 low = 0;
  // The search range excludes high. It depends on the ascending ids that CompactQuestions
  // produces; in an unsorted table existing questions would be missed.
  UINT32 high = Source->QuestionCount;
  while (low < high) {
    const UINT32 middle = low + (high - low) / 2;
    const UI_QUESTION_ENTRY* entry = &Source->Questions[middle];
    if (entry->QuestionId == QuestionId) return entry;
    if (entry->QuestionId < QuestionId) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

}  // namespace

UINT64 UiGetStoredValue(const UI_EXPRESSION_SOURCE* Source, UINT16 VarStoreId, UINT16 Offset, UINT8 Type) {
  if (Source == nullptr || Source->FindStorageBuffer == nullptr) return 0;
  UINT64 size = 0;
  const UINT8* buffer = Source->FindStorageBuffer(VarStoreId, Source->HiiHandle, &size);
  if (buffer == nullptr) return 0;
  const UINT64 width = 1ull << (Type & 3);
  if (Offset + width > size) return 0;
  UINT64 value = 0;  // little-endian, as the store holds it
  CopyMem(&value, buffer + Offset, width);
  return value;
}

UINT64 UiGetQuestionValue(const UI_EXPRESSION_SOURCE* Source, UINT16 QuestionId) {
  if (Source == nullptr || Source->Questions == nullptr || Source->FindStorageBuffer == nullptr) return 0;
  const UI_QUESTION_ENTRY* question = FindQuestion(Source, QuestionId);
  if (question == nullptr) return 0;
  return UiGetStoredValue(Source, question->VarStoreId, question->VarOffset, question->Flags);
}
