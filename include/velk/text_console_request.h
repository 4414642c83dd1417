// TEXT_CONSOLE_REQUEST_PROTOCOL: installed (with no interface) by the platform to ask the
// setup UI to render on the 80 x 25 text console instead of the graphics output. Only its
// presence is used.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID TEXT_CONSOLE_REQUEST_PROTOCOL_GUID = {
    0x1eb375b8, 0x384d, 0x4393, {0x80, 0x1b, 0xa4, 0x89, 0xff, 0x92, 0xec, 0x23}};
