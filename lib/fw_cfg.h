// Named files of QEMU's firmware configuration device (selector port 0x510, data port
// 0x511): how a virtual machine's host hands the firmware named settings (a test run its
// scenario, the platform kit its recovery configuration).
#pragma once
#include "uefi/uefi.h"

// Copies the file Name ("opt/velk/scenario") into Buffer, truncated to BufferSize - 1 and
// NUL-terminated. Returns the file's full size; 0 when there is no such file or no device.
UINTN FwCfgReadFile(const CHAR8* Name, CHAR8* Buffer, UINTN BufferSize);
