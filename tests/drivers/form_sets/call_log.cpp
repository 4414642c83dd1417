/*
 * Logs calls in a fixed array for later reading. The counter keeps running when the array is full,
 * so the count can exceed the calls kept, and RecordCall then returns null.
 */
#include "call_log.h"

#include "lib/mem.h"

namespace {

FORM_SET_TEST_CALL mCalls[FORM_SET_TEST_CALLS_KEPT];
UINT32 mCallCount;

}  // namespace

FORM_SET_TEST_CALL* RecordCall(FORM_SET_TEST_CALL_KIND Kind, const CHAR16* Text) {
  const UINT32 index = mCallCount++;
  if (index >= FORM_SET_TEST_CALLS_KEPT) return nullptr;
  FORM_SET_TEST_CALL* call = &mCalls[index];
  ZeroMem(call, sizeof(*call));
  call->Kind = Kind;
  call->TextWasNull = Text == nullptr;
  UINTN length = 0;
  for (; Text != nullptr && Text[length] != 0; ++length) {
    // Stops one element early, so the zero from ZeroMem still ends the text.
    if (length + 1 == FORM_SET_TEST_TEXT_LENGTH) {
      call->TextCut = TRUE;
      break;
    }
    call->Text[length] = Text[length];
  }
  return call;
}

UINT32 EFIAPI GetCallCount() { return mCallCount; }

const FORM_SET_TEST_CALL* EFIAPI GetCall(UINT32 Index) {
  return Index < mCallCount && Index < FORM_SET_TEST_CALLS_KEPT ? &mCalls[Index] : nullptr;
}

VOID EFIAPI ClearCalls() { mCallCount = 0; }
