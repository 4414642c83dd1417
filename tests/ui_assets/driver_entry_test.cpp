// The driver's entry: both protocols published on the host platform, from the linked code
// and from the driver image loaded as the dispatcher loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "assets_platform.h"
#include "hii/mUiFont.h"
#include "lib/driver_entry.h"
#include "lib/pool.h"
#include "platform/ui_assets/image_provider.h"
#include "velk/bitmap_font.h"
#include "velk/setup_image_provider.h"

namespace {

using UiAssetsEntryTest = AssetsPlatformTest;

// Calls the entry point linked into the test, so the published pointers can be compared directly
// with GetUiImage and mUiFont.
TEST_F(UiAssetsEntryTest, InstallsTheImageProviderAndTheFontOnOneHandle) {
  ASSERT_EQ(DriverMain(platform_.FirmwareImageHandle(), platform_.SystemTable()), EFI_SUCCESS);
  auto* images = Locate<SETUP_IMAGE_PROVIDER_PROTOCOL>(SETUP_IMAGE_PROVIDER_PROTOCOL_GUID);
  auto* font = Locate<BITMAP_FONT_PROTOCOL>(BITMAP_FONT_PROTOCOL_GUID);
  ASSERT_NE(images, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(images->GetImage, &GetUiImage);
  // The font is published in place: the header is the start of the array and the glyphs follow
  // right behind it, with no copy made.
  EXPECT_EQ(reinterpret_cast<const UINT8*>(font->Header), mUiFont);
  EXPECT_EQ(reinterpret_cast<const UINT8*>(font->Glyphs), mUiFont + sizeof(BITMAP_FONT_HEADER));

  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &SETUP_IMAGE_PROVIDER_PROTOCOL_GUID, nullptr, &count, &handles),
            EFI_SUCCESS);
  // Exactly one provider handle must exist, as the font is then looked up on handles[0] alone.
  ASSERT_EQ(count, 1u);
  VOID* onSameHandle = nullptr;
  EXPECT_EQ(gBS->HandleProtocol(handles[0], &BITMAP_FONT_PROTOCOL_GUID, &onSameHandle), EFI_SUCCESS);
  // LocateHandleBuffer allocates the handle list from pool and leaves it to the caller to free.
  FreePool(handles);
}

// Needs VELK_BUILD_DIR to point at a build whose drivers directory holds UiAssetsDxe.so. The
// variable is checked first because a path cannot be built from a null pointer.
TEST_F(UiAssetsEntryTest, TheDriverImageServesPicturesAndFont) {
  const char* buildDir = std::getenv("VELK_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  ASSERT_EQ(platform_.LoadAndStartDriver(std::filesystem::path(buildDir) / "drivers" / "UiAssetsDxe.so"),
            EFI_SUCCESS);
  auto* images = Locate<SETUP_IMAGE_PROVIDER_PROTOCOL>(SETUP_IMAGE_PROVIDER_PROTOCOL_GUID);
  auto* font = Locate<BITMAP_FONT_PROTOCOL>(BITMAP_FONT_PROTOCOL_GUID);
  ASSERT_NE(images, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(images->GetImage, &GetUiImage) << "the image's own code, not the linked copy";

  // Taken after the driver has started, so what its entry allocated is not counted. Only the two
  // GetImage calls below must balance.
  const size_t before = platform_.OutstandingPoolAllocations();
  EFI_IMAGE_INPUT background{};
  ASSERT_EQ(images->GetImage(3, &background), EFI_SUCCESS);
  EXPECT_EQ(background.Width, 1024);
  EXPECT_EQ(background.Height, 768);
  FreePool(background.Bitmap);
  // The pack ends at picture 13, so 14 is the first missing number. The unchanged pool count
  // afterwards shows that the failed call kept no memory.
  EXPECT_EQ(images->GetImage(14, &background), EFI_NOT_FOUND);
  EXPECT_EQ(platform_.OutstandingPoolAllocations(), before);

  // The loaded image has its own font array, so contents are compared here instead of addresses.
  // Of the glyphs only the first one is checked.
  EXPECT_EQ(std::memcmp(font->Header, mUiFont, sizeof(BITMAP_FONT_HEADER)), 0);
  EXPECT_EQ(std::memcmp(font->Glyphs, mUiFont + sizeof(BITMAP_FONT_HEADER), sizeof(BITMAP_FONT_GLYPH)), 0);
}

}  // namespace
