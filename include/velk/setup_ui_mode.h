// SETUP_UI_MODE_PROTOCOL: lets other drivers read and set the setup UI's touch-input mode
// (1 = touch used, 2 = touch ignored; a stored 0 reads as 1). No This argument.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID SETUP_UI_MODE_PROTOCOL_GUID = {
    0x1759f9a6, 0x8b86, 0x42fb, {0xbc, 0xbf, 0xea, 0x98, 0x71, 0xbf, 0xae, 0x49}};

constexpr INT32 SETUP_UI_TOUCH_MODE_ENABLED = 1;
constexpr INT32 SETUP_UI_TOUCH_MODE_IGNORED = 2;

// EFI_INVALID_PARAMETER when Mode is NULL.
typedef EFI_STATUS(EFIAPI* SETUP_UI_GET_MODE)(INT32* Mode);
typedef EFI_STATUS(EFIAPI* SETUP_UI_SET_MODE)(INT32* Mode);

struct SETUP_UI_MODE_PROTOCOL {
  SETUP_UI_GET_MODE GetMode;
  SETUP_UI_SET_MODE SetMode;
};
static_assert(sizeof(SETUP_UI_MODE_PROTOCOL) == 2 * 8);
