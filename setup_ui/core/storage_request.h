// Filling a variable store from its driver: the configuration strings that name the store
// and the ExtractConfig round trip that reads its values.
#pragma once
#include "setup_ui/core/storage.h"

// ConfigHdr followed by "&OFFSET=0&WIDTH=" and Size in lower-case hex, as configuration
// strings spell numbers. Pool string; NULL when ConfigHdr is NULL or memory runs out.
CHAR16* UiBuildStorageRequest(const CHAR16* ConfigHdr, UINT64 Size);

// Builds the store's ConfigHdr (from its GUID, name and DriverHandle's device path) and, when
// ConfigAccess is given, its ConfigRequest, then asks the driver for the values and writes them
// into the buffer. FilledByDriver tells whether the buffer now holds the driver's values; on
// any failure the buffer is left zeroed. EFI_OUT_OF_RESOURCES when a string cannot be built
// for want of memory, else EFI_SUCCESS: a driver that does not answer is no error of the
// registry.
EFI_STATUS UiFillStorageFromDriver(UI_STORAGE* Storage, EFI_HANDLE DriverHandle,
                                   EFI_HII_CONFIG_ACCESS_PROTOCOL* ConfigAccess);
