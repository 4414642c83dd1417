/*
 * Rebuilds or drops the data derived from a text's string; a rebuild frees the old raster and
 * image before asking for new ones, so a failure leaves the raster sizes at 0.
 */
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/draw/text_raster.h"

EFI_STATUS UiRasterizeText(UI_TEXT* Text) {
  if (Text == nullptr) return EFI_INVALID_PARAMETER;
  FreePool(Text->Raster);
  Text->RasterHeight = 0;
  Text->RasterWidth = 0;
  UiFreeBitmap(&Text->Image);
  const UINTN length = Text->Text != nullptr ? StrLen(Text->Text) : 0;
  UI_RASTER raster;
  const EFI_STATUS status = UiRasterizeRun(Text->Text, length, &raster);
  if (EFI_ERROR(status)) return status;
  // The text takes over the raster's pool buffer, so it is not freed here.
  Text->Raster = raster.Bits;
  Text->RasterHeight = raster.Height;
  Text->RasterWidth = raster.Width;
  return EFI_SUCCESS;
}

VOID UiResetText(UI_TEXT* Text) {
  if (Text == nullptr) return;
  FreePool(Text->Raster);
  UiFreeBitmap(&Text->Image);
  for (VOID*& buffer : Text->OwnedBuffers) FreePool(buffer);
  Text->RasterHeight = 0;
  Text->RasterWidth = 0;
}
