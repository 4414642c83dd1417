/*
 * Looks a numbered picture up in a packed image set and hands its pixels out as a pool copy;
 * GetUiImage does the same with the set built into the driver.
 */
#include "platform/ui_assets/image_provider.h"

#include "hii/mUiImages.h"
#include "lib/pool.h"
#include "tools/imagepack/image_pack_format.h"

EFI_STATUS CopyPackedImage(ByteSpan Pack, UINT32 Number, EFI_IMAGE_INPUT* Image) {
  if (Image == nullptr) return EFI_INVALID_PARAMETER;
  const UI_IMAGE_PACK_ENTRY* entry = UiImagePackFind(Pack.Data(), Pack.Size(), Number);
  if (entry == nullptr || entry->Width == 0 || entry->Height == 0) return EFI_NOT_FOUND;
  // UINTN{} makes the whole product a UINTN computation: 100 by 50 pixels of 4 bytes give 20000.
  const UINTN bytes = UINTN{entry->Width} * entry->Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  VOID* pixels = AllocateCopyPool(bytes, Pack.Data() + entry->Offset);
  if (pixels == nullptr) return EFI_OUT_OF_RESOURCES;
  *Image = {0, entry->Width, entry->Height, static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels)};
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetUiImage(UINT32 ImageNumber, EFI_IMAGE_INPUT* Image) {
  return CopyPackedImage(ByteSpan(mUiImages, mUiImagesSize), ImageNumber, Image);
}
