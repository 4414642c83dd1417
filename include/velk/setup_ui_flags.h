// SETUP_UI_FLAGS_PROTOCOL: installed by the setup UI the first time it polls pointer input.
// The interface is the address of the UI's two-byte flags record, which other drivers
// write directly.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID SETUP_UI_FLAGS_PROTOCOL_GUID = {
    0x065d3ca8, 0x80d6, 0x40c9, {0xaa, 0x16, 0x2f, 0x77, 0x51, 0xcc, 0x1d, 0xca}};

struct SETUP_UI_FLAGS {
  UINT8 PointerEnabled;  // 1 at load; while 0 no pointer or touch device is polled
  UINT8 FiltersChanged;  // 1 at load; non-zero: the statement filters are collected again
};
static_assert(sizeof(SETUP_UI_FLAGS) == 2);
