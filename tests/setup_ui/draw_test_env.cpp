#include "draw_test_env.h"

namespace drawtest {

void DrawTest::SetUp() { InstallFakeFirmware(); }

void DrawTest::TearDown() {
  RemoveFont();
  // The blend table, once built, lives for the process as it does for the driver.
  EXPECT_EQ(LeakedAllocations(), 0u) << "pool allocations left behind";
}

PoolBitmap::PoolBitmap(UINT32 height, UINT32 width, UINT32 fill) {
  EXPECT_EQ(UiAllocateBitmap(&Bitmap, height, width), EFI_SUCCESS);
  for (UINT32 i = 0; i < height * width; ++i) UiPixelWords(&Bitmap)[i] = fill;
}
PoolBitmap::~PoolBitmap() { UiFreeBitmap(&Bitmap); }
UINT32& PoolBitmap::At(UINT32 row, UINT32 column) {
  return *reinterpret_cast<UINT32*>(&UiPixelWords(&Bitmap)[static_cast<size_t>(row) * Bitmap.Width + column]);
}

UINT32 PixelAt(const UI_BITMAP& bitmap, UINT32 row, UINT32 column) {
  return UiPixelWords(&bitmap)[static_cast<size_t>(row) * bitmap.Width + column];
}

}  // namespace drawtest
