// "PlatformSupport": the platform's capabilities as the forms test them, built at start-up
// and completed at end of DXE.
#pragma once
#include "uefi/base.h"

constexpr UINTN PLATFORM_SUPPORT_SIZE = 39;

// Builds "PlatformSupport" from the platform information record, the Android-support
// decision and the platform-flags message, and writes it.
VOID WritePlatformSupport();

// Notify of the end-of-DXE group: copies the late platform information bytes into
// "PlatformSupport"; runs once.
VOID EFIAPI RefreshPlatformSupportAtEndOfDxe(EFI_EVENT Event, VOID* Context);
