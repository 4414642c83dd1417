/*
 * Finds a question by binary search in its form set's table and reads its current value from the
 * buffer of its variable store.
 */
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

UINT64 UiGetQuestionValue(const UI_EXPRESSION_SOURCE* Source, UINT16 QuestionId) {
  if (Source == nullptr || Source->Questions == nullptr || Source->FindStorageBuffer == nullptr) return 0;
  const UI_QUESTION_ENTRY* question = FindQuestion(Source, QuestionId);
  if (question == nullptr) return 0;
  UINT64 size = 0;
  const UINT8* buffer = Source->FindStorageBuffer(question->VarStoreId, Source->HiiHandle, &size);
  if (buffer == nullptr) return 0;
  const UINT64 width = 1ull << (question->Flags & 3);
  // The sum is formed in 64 bits and cannot wrap. Offset 6 with width 4 ends at 10, so in a store
  // of 8 bytes the value reads as 0.
  if (question->VarOffset + width > size) return 0;
  UINT64 value = 0;  // little-endian, as the store holds it
  CopyMem(&value, buffer + question->VarOffset, width);
  return value;
}
