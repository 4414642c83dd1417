// The platform's own PCD token space and the dynamic tokens the drivers read or set.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID PLATFORM_PCD_TOKEN_SPACE_GUID = {
    0x9cb907c6, 0x2a7a, 0x47c0, {0xb2, 0x06, 0x1b, 0xeb, 0x1a, 0x0c, 0x6a, 0x98}};

// BOOLEAN, TRUE while the setup UI or one of its dialogs is on the screen.
constexpr UINTN UI_ACTIVE_PCD_TOKEN = 0x20000022;
