// UiAssetsDxe: the platform driver that serves the setup UI's pictures and bitmap font, both
// built into the image. The UI locates the two protocols when it first draws.
#include "hii/mUiFont.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "platform/ui_assets/image_provider.h"
#include "platform/ui_assets/packed_font.h"
#include "velk/setup_image_provider.h"

namespace {

constinit SETUP_IMAGE_PROVIDER_PROTOCOL mImageProvider = {GetUiImage};
// Filled at entry: the pointers into the font array are not constant expressions, and a
// global constructor would never run in firmware.
constinit BITMAP_FONT_PROTOCOL mBitmapFont = {};

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  const ByteSpan font(mUiFont, mUiFontSize);
  // Nothing is installed from a damaged font: a failed entry unloads the image, and the UI
  // would walk past the end of the records.
  if (!PackedFontIsWellFormed(font)) return EFI_VOLUME_CORRUPTED;
  mBitmapFont = PackedFontInterface(font);
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &SETUP_IMAGE_PROVIDER_PROTOCOL_GUID, &mImageProvider,
                                                &BITMAP_FONT_PROTOCOL_GUID, &mBitmapFont, nullptr);
}
