// The host platform the screen and pointer tests run on: one platform for the program
// with consoles, the graphics output, the packed product font and pictures, and the UI's
// mode protocol. Each test starts from the driver's load-time screen and pointer state.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"
#include "lib/globals.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/pointer_devices.h"

namespace screentest {

// One Blt call as the display received it.
struct BltCall {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* source;
  UINTN sourceX, sourceY, x, y, width, height, delta;
};

struct TestPlatform {
  host::Platform* platform;
  host::Consoles* consoles;
  host::Graphics* graphics;
  std::vector<BltCall> blts;             // since the test began
  std::set<UINT32> missingImages;        // numbers the image provider pretends not to have
  std::vector<std::pair<int, int>> cursorMoves;  // SetCursorPosition (column, row) calls
};
TestPlatform& Env();

// The four fake form sets the header shows.
extern VOID* const kFormSets[4];
extern const CHAR16* const kTitles[4];

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The display's pixel as 0xAARRGGBB with alpha cleared.
  UINT32 ScreenPixel(UINT32 x, UINT32 y) const;
  static UINT32 PixelAt(const UI_BITMAP& bitmap, UINT32 x, UINT32 y);
  void SwitchDisplay(UINT32 width, UINT32 height);

  UI_SCREEN_SOURCES sources_{};
};

// Pool allocations of the platform not yet freed.
size_t OutstandingPool();

}  // namespace screentest
