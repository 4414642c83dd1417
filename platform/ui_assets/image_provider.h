// The setup UI's numbered pictures, served from a packed image set (tools/imagepack).
#pragma once
#include "lib/span.h"
#include "uefi/protocol/hii_image.h"

// Fills Image with Flags 0, the size and a pool copy of the pixels of picture `Number` of
// `Pack` (Blue, Green, Red, alpha, row after row); the caller frees Image->Bitmap.
// EFI_NOT_FOUND when the pack has no such picture, or only an empty one; EFI_OUT_OF_RESOURCES
// when the copy cannot be allocated. On failure Image is left as it was.
EFI_STATUS CopyPackedImage(ByteSpan Pack, UINT32 Number, EFI_IMAGE_INPUT* Image);

// SETUP_IMAGE_PROVIDER_PROTOCOL.GetImage over the pictures built into this driver.
EFI_STATUS EFIAPI GetUiImage(UINT32 ImageNumber, EFI_IMAGE_INPUT* Image);
