// The test driver's EFI_HII_CONFIG_ACCESS_PROTOCOL: hands out and takes back its stores
// through the platform's configuration routing, as a real driver does, and answers
// callbacks. Every call is recorded (call_log.h).
#pragma once
#include "uefi/protocol/hii_config_access.h"

extern EFI_HII_CONFIG_ACCESS_PROTOCOL mFormSetConfigAccess;
// The handle whose device path forms the PATH of the driver's configuration headers.
VOID SetConfigAccessHandle(EFI_HANDLE DriverHandle);
