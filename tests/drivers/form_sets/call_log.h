// The record of every call the test driver's configuration access received.
#pragma once
#include "form_set_test_protocol.h"

// A new record of Kind with Text copied (cut to fit), or NULL once the kept records are
// full; the call is counted either way. The caller fills in the rest as the call goes on.
FORM_SET_TEST_CALL* RecordCall(FORM_SET_TEST_CALL_KIND Kind, const CHAR16* Text);

UINT32 EFIAPI GetCallCount();
const FORM_SET_TEST_CALL* EFIAPI GetCall(UINT32 Index);
VOID EFIAPI ClearCalls();
