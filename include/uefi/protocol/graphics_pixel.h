// One pixel of a block transfer, shared by the graphics output protocol and the HII
// font and image protocols.
#pragma once
#include "uefi/base.h"

struct EFI_GRAPHICS_OUTPUT_BLT_PIXEL {
  UINT8 Blue;
  UINT8 Green;
  UINT8 Red;
  UINT8 Reserved;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL) == 4);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL;  // protocol/graphics_output.h
