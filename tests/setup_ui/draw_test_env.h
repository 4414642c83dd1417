// The fixture of the drawing tests: the fake firmware for each test, a check that every
// pool allocation was freed, and pool-owned bitmaps for building fixtures.
#pragma once
#include <cstdint>

#include <gtest/gtest.h>

#include "fake_firmware.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/font.h"

namespace drawtest {

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A bitmap owning its pixels through the pool.
struct PoolBitmap {
  UI_BITMAP Bitmap{};
  PoolBitmap(UINT32 height, UINT32 width, UINT32 fill = 0);
  ~PoolBitmap();
  PoolBitmap(const PoolBitmap&) = delete;
  PoolBitmap& operator=(const PoolBitmap&) = delete;
  UINT32& At(UINT32 row, UINT32 column);
};

// Pixel value of a bitmap cell.
UINT32 PixelAt(const UI_BITMAP& bitmap, UINT32 row, UINT32 column);

}  // namespace drawtest
