// The driver's two management-mode messages, sent through borrowed communication buffers
// tagged with the driver's owner mark.
#pragma once
#include "velk/setup_forms.h"

// The owner mark of this driver's borrowed buffers.
UINT64 SetupFormsSmmOwner();

// Sends two zero bytes to the platform-flags handler and returns the answer in Reply.
EFI_STATUS SendPlatformFlagsMessage(UINT8 Reply[PLATFORM_FLAGS_MESSAGE_LENGTH]);

// Sends a factory-data request with a copy of String (terminator included). The call's own
// status is returned; the handler's answer goes to *Answer (EFI_INVALID_PARAMETER when the
// handler did not answer). String may be NULL only for commands that carry none.
EFI_STATUS SendFactoryDataRequest(FACTORY_DATA_COMMAND Command, const CHAR16* String, EFI_STATUS* Answer);
