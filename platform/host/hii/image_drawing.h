// Putting an HII image onto a bitmap or the screen, clipped to the target.
#pragma once
#include "uefi/protocol/hii_image.h"
#include "uefi/uefi.h"

namespace host::hii {

// Flags as EFI_HII_IMAGE_PROTOCOL.DrawImage takes them. *blt NULL: a new output of
// (x + width) by (y + height) pixels is allocated from pool, cleared, and drawn on.
EFI_STATUS DrawImage(EFI_BOOT_SERVICES* bootServices, EFI_HII_DRAW_FLAGS flags, const EFI_IMAGE_INPUT& image,
                     EFI_IMAGE_OUTPUT** blt, UINTN x, UINTN y);

}  // namespace host::hii
