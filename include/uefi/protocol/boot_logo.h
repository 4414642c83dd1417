// EFI_BOOT_LOGO_PROTOCOL: tells the platform where the boot logo is on the screen, or (a
// NULL image) that it is gone, so that later screens need not keep it.
#pragma once
#include "uefi/protocol/graphics_output.h"

constexpr EFI_GUID EFI_BOOT_LOGO_PROTOCOL_GUID = {
    0xcdea2bd3, 0xfc25, 0x4c1c, {0xb9, 0x7c, 0xb3, 0x11, 0x86, 0x06, 0x49, 0x90}};

struct EFI_BOOT_LOGO_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_SET_BOOT_LOGO)(EFI_BOOT_LOGO_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* BltBuffer,
                                              UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height);
struct EFI_BOOT_LOGO_PROTOCOL {
  EFI_SET_BOOT_LOGO SetBootLogo;
};
