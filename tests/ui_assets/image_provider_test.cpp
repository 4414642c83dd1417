// GetImage hands out pool copies of the packed pictures, exactly as packed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "assets_platform.h"
#include "hii/mUiImages.h"
#include "lib/pool.h"
#include "platform/ui_assets/image_provider.h"
#include "tools/imagepack/image_pack_format.h"

namespace {

using ImageProviderTest = AssetsPlatformTest;

// Reads the directory straight from the pack: a header with the count, then that many entries
// without a gap. Copying with memcpy avoids assuming that the byte array is aligned for these
// structures.
std::vector<UI_IMAGE_PACK_ENTRY> PackedEntries() {
  UI_IMAGE_PACK_HEADER header;
  std::memcpy(&header, mUiImages, sizeof(header));
  std::vector<UI_IMAGE_PACK_ENTRY> entries(header.Count);
  std::memcpy(entries.data(), mUiImages + sizeof(header), entries.size() * sizeof(UI_IMAGE_PACK_ENTRY));
  return entries;
}

TEST_F(ImageProviderTest, EveryPackedPictureComesBackAsPackedAndIsFreedByTheCaller) {
  const std::vector<UI_IMAGE_PACK_ENTRY> entries = PackedEntries();
  std::vector<UINT32> numbers;
  // The list below fixes the order as well as the set of numbers, so a picture added to the pack
  // has to be added there too.
  for (const UI_IMAGE_PACK_ENTRY& entry : entries) numbers.push_back(entry.Number);
  // The UI asks for pictures 0 to 13.
  EXPECT_EQ(numbers, (std::vector<UINT32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  const size_t before = platform_.OutstandingPoolAllocations();
  for (const UI_IMAGE_PACK_ENTRY& entry : entries) {
    SCOPED_TRACE(entry.Number);
    EFI_IMAGE_INPUT image{};
    ASSERT_EQ(GetUiImage(entry.Number, &image), EFI_SUCCESS);
    EXPECT_EQ(image.Width, entry.Width);
    EXPECT_EQ(image.Height, entry.Height);
    ASSERT_NE(image.Bitmap, nullptr);
    EXPECT_NE(static_cast<const void*>(image.Bitmap), mUiImages + entry.Offset) << "a copy, not the pack";
    EXPECT_EQ(std::memcmp(image.Bitmap, mUiImages + entry.Offset, size_t{entry.Width} * entry.Height * 4), 0);
    // One picture costs exactly one pool allocation, and freeing Bitmap gives all of it back, so
    // the count is at before again for the next entry.
    EXPECT_EQ(platform_.OutstandingPoolAllocations(), before + 1);
    FreePool(image.Bitmap);
  }
  EXPECT_EQ(platform_.OutstandingPoolAllocations(), before);

  EFI_IMAGE_INPUT background{};
  ASSERT_EQ(GetUiImage(3, &background), EFI_SUCCESS);
  EXPECT_EQ(background.Width, 1024);
  EXPECT_EQ(background.Height, 768);
  FreePool(background.Bitmap);
}

TEST_F(ImageProviderTest, FailuresLeaveTheCallersRecordAlone) {
  // The fields hold values other than zero, so that a call which clears the record on failure is
  // noticed as well as one which fills it in.
  const EFI_IMAGE_INPUT untouched = {7, 3, 4, nullptr};
  struct Case {
    const char* what;
    UINT32 number;
    EFI_STATUS expected;
    bool failAllocation;
  } cases[] = {
      {"number past the pack", 14, EFI_NOT_FOUND, false},
      {"largest number", 0xFFFFFFFF, EFI_NOT_FOUND, false},
      {"no memory for the copy", 3, EFI_OUT_OF_RESOURCES, true},
  };
  const size_t before = platform_.OutstandingPoolAllocations();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Picture 3 does exist, so in this case only the failing allocation can cause the error.
    if (c.failAllocation) platform_.FailAllocationAfter(0);
    EFI_IMAGE_INPUT image = untouched;
    EXPECT_EQ(GetUiImage(c.number, &image), c.expected);
    // Allocation works normally again before the next case; otherwise the setting would carry over
    // to it.
    platform_.FailAllocationAfter(std::nullopt);
    EXPECT_EQ(std::memcmp(&image, &untouched, sizeof(image)), 0);
  }
  EXPECT_EQ(GetUiImage(0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(platform_.OutstandingPoolAllocations(), before);
}

// A pack entry without pixels is no picture: the UI takes a missing one for what it is.
TEST_F(ImageProviderTest, AnEmptyPictureIsNotFound) {
  // Picture 1 is 2 by 1 pixels of 4 bytes, which fills pixels exactly. Picture 2 has no width and
  // picture 3 no height, so each way of being empty is tried.
  struct TinyPack {
    UI_IMAGE_PACK_HEADER header;
    UI_IMAGE_PACK_ENTRY entries[3];
    UINT8 pixels[8];
  } pack = {{UI_IMAGE_PACK_SIGNATURE, 3},
            {{1, 2, 1, offsetof(TinyPack, pixels)}, {2, 0, 5, offsetof(TinyPack, pixels)}, {3, 5, 0, 0}},
            {1, 2, 3, 4, 5, 6, 7, 8}};
  const ByteSpan bytes(reinterpret_cast<const UINT8*>(&pack), sizeof(pack));
  EFI_IMAGE_INPUT image{};
  EXPECT_EQ(CopyPackedImage(bytes, 2, &image), EFI_NOT_FOUND);
  EXPECT_EQ(CopyPackedImage(bytes, 3, &image), EFI_NOT_FOUND);
  EXPECT_EQ(image.Bitmap, nullptr);
  // This success shows that the pack itself is well formed, so the two refusals above come from
  // the empty sizes and not from a rejected header.
  ASSERT_EQ(CopyPackedImage(bytes, 1, &image), EFI_SUCCESS);
  EXPECT_EQ(image.Width, 2);
  EXPECT_EQ(image.Height, 1);
  EXPECT_EQ(std::memcmp(image.Bitmap, pack.pixels, 8), 0);
  FreePool(image.Bitmap);
}

}  // namespace
