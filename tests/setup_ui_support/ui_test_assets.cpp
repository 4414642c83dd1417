/*
 * Publishes pictures, a font and the touch mode functions as protocols for UI code running inside
 * a test. The installer first sets the file's globals and then registers them, so the interfaces
 * must stay at fixed addresses. Later picture requests go through the provider, which consults the
 * missing set before the packed data.
 */
#include "tests/setup_ui_support/ui_test_assets.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hii/mUiFont.h"
#include "hii/mUiImages.h"
#include "lib/globals.h"
#include "setup_ui/core/touch_mode.h"
#include "tools/imagepack/image_pack_format.h"
#include "velk/bitmap_font.h"
#include "velk/setup_image_provider.h"
#include "velk/setup_ui_mode.h"

namespace {

const std::set<UINT32>* gMissingImages = nullptr;

// Each picture is handed out as a pool copy, as the platform's provider does.
EFI_STATUS EFIAPI GetPackedImage(UINT32 Number, EFI_IMAGE_INPUT* Image) {
  if (Image == nullptr) return EFI_INVALID_PARAMETER;
  if (gMissingImages != nullptr && gMissingImages->count(Number)) return EFI_NOT_FOUND;
  const UI_IMAGE_PACK_ENTRY* entry = UiImagePackFind(mUiImages, mUiImagesSize, Number);
  if (entry == nullptr) return EFI_NOT_FOUND;
  // Widening the first factor makes the whole product size_t. At four bytes a pixel, a 100 by 50
  // picture takes 20000 bytes.
  const size_t bytes = size_t{entry->Width} * entry->Height * 4;
  VOID* pixels = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, bytes, &pixels))) return EFI_OUT_OF_RESOURCES;
  std::memcpy(pixels, mUiImages + entry->Offset, bytes);
  *Image = {0, entry->Width, entry->Height, static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels)};
  return EFI_SUCCESS;
}

SETUP_IMAGE_PROVIDER_PROTOCOL gImageProvider = {GetPackedImage};
BITMAP_FONT_PROTOCOL gFont{};
SETUP_UI_MODE_PROTOCOL gModeProtocol = {UiGetTouchMode, UiSetTouchMode};

void Install(const EFI_GUID& guid, VOID* interface) {
  EFI_HANDLE handle = nullptr;
  // Starting from a null handle gives each protocol a new handle of its own.
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &guid, interface, nullptr), EFI_SUCCESS);
}

}  // namespace

void InstallUiTestAssets(const std::set<UINT32>* MissingImages) {
  gMissingImages = MissingImages;
  // The glyphs directly follow the header in the font data, and both pointers refer into that
  // array without a copy.
  gFont = {reinterpret_cast<const BITMAP_FONT_GLYPH*>(mUiFont + sizeof(BITMAP_FONT_HEADER)),
           reinterpret_cast<const BITMAP_FONT_HEADER*>(mUiFont)};
  Install(BITMAP_FONT_PROTOCOL_GUID, &gFont);
  Install(SETUP_IMAGE_PROVIDER_PROTOCOL_GUID, &gImageProvider);
  Install(SETUP_UI_MODE_PROTOCOL_GUID, &gModeProtocol);
}
