// Screenshots and frame dumps read back pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/input/scripted_input.h"
#include "png_reader.h"

namespace {

namespace fs = std::filesystem;
using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Empties the directory first, so that files from an earlier run are not counted as frames. Tests
// need different names, or one would delete the other's files.
fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::path(::testing::TempDir()) / ("velk-graphics-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Colour bars over the top half, a grey ramp and a checkerboard below: every channel and
// both edges carry distinct values.
void DrawTestPattern(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  const UINT32 w = gop->Mode->Info->HorizontalResolution, h = gop->Mode->Info->VerticalResolution;
  // The fields run blue, green, red, reserved, so {0, 255, 255, 0} is yellow. From left to right:
  // white, yellow, cyan, green, magenta, red, blue, black.
  const Pixel bars[] = {{255, 255, 255, 0}, {0, 255, 255, 0}, {255, 255, 0, 0}, {0, 255, 0, 0},
                        {255, 0, 255, 0},   {0, 0, 255, 0},   {255, 0, 0, 0},   {0, 0, 0, 0}};
  for (UINT32 i = 0; i < 8; ++i) {
    Pixel colour = bars[i];
    // The width is the difference of two rounded edges, so the bars meet without gaps at any
    // screen width. At 1366 the first covers 0 to 170 and is 170 wide, the second starts at 170
    // and is 171 wide.
    gop->Blt(gop, &colour, EfiBltVideoFill, 0, 0, i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, h / 2, 0);
  }
  std::vector<Pixel> ramp(w);
  // Dividing by w - 1 makes the last column exactly 255; the screen has to be at least two pixels
  // wide.
  for (UINT32 x = 0; x < w; ++x) ramp[x] = {UINT8(x * 255 / (w - 1)), UINT8(x * 255 / (w - 1)), UINT8(x * 255 / (w - 1)), 0};
  // One row is drawn per call, so the same buffer serves every line of the ramp.
  for (UINT32 y = h / 2; y < h * 3 / 4; ++y) gop->Blt(gop, ramp.data(), EfiBltBufferToVideo, 0, 0, 0, y, w, 1, 0);
  Pixel orange{0, 128, 255, 0};
  // Squares of 16 pixels, shifted by 16 on every other row: at height 768 the row at 576 starts at
  // x = 0, the one at 592 at x = 16. The minimums cut the squares at the right and bottom edges,
  // so nothing is drawn past the screen.
  for (UINT32 y = h * 3 / 4; y < h; y += 16)
    for (UINT32 x = ((y / 16) % 2) * 16; x < w; x += 32)
      gop->Blt(gop, &orange, EfiBltVideoFill, 0, 0, x, y, std::min(16u, w - x), std::min(16u, h - y), 0);
}

// The sizes are compared first because the loop indexes the image by the frame's pixel count. A
// failed ASSERT leaves only this helper; the calling test goes on.
void ExpectImageIsFrame(const fs::path& file, const host::GraphicsOutput& output) {
  const RgbImage image = ReadRgbPng(file);
  const host::Resolution size = output.Current();
  ASSERT_EQ(image.width, size.width);
  ASSERT_EQ(image.height, size.height);
  const auto pixels = output.Pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(image.rgb[i * 3], pixels[i].Red) << "pixel " << i;
    ASSERT_EQ(image.rgb[i * 3 + 1], pixels[i].Green) << "pixel " << i;
    ASSERT_EQ(image.rgb[i * 3 + 2], pixels[i].Blue) << "pixel " << i;
  }
}

TEST(Screenshot, TheTestPatternReadsBackPixelForPixel) {
  host::Platform platform;
  auto graphics = host::InstallGraphics(platform);
  DrawTestPattern(graphics->Output().Protocol());
  const fs::path file = FreshDir("screenshot") / "test-pattern.png";
  // Takes no display argument: it has to find the installed one by itself.
  host::SaveScreenshot(file);
  ExpectImageIsFrame(file, graphics->Output());
  if (const char* keep = std::getenv("VELK_KEEP_TEST_PATTERN")) fs::copy_file(file, keep, fs::copy_options::overwrite_existing);
}

TEST(Screenshot, FailuresAreReportedNotSwallowed) {
  // Has to come before InstallGraphics, while there is still no display to find.
  EXPECT_THROW(host::SaveScreenshot(FreshDir("none") / "x.png"), std::runtime_error);  // no display installed
  host::Platform platform;
  auto graphics = host::InstallGraphics(platform);
  EXPECT_THROW(graphics->SaveScreenshot("/nonexistent-dir/x.png"), std::runtime_error);
}

std::vector<fs::path> Frames(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  // Directory order is unspecified. The names carry a zero-padded time, so after sorting back() is
  // the latest frame.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FrameDumps, OneFramePerChangeAtMostOncePerInterval) {
  host::Platform platform;
  const fs::path dir = FreshDir("frames");
  auto graphics = host::InstallGraphics(platform, {.framesDir = dir, .frameIntervalMs = 100});
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics->Output().Protocol();
  // Platform time runs in units of 100 ns, so 10,000 make a millisecond.
  constexpr UINT64 kMs = 10'000;

  platform.AdvanceTime(10 * kMs);  // the black start frame
  ASSERT_EQ(Frames(dir).size(), 1u);
  Pixel blue{255, 0, 0, 0};
  gop->Blt(gop, &blue, EfiBltVideoFill, 0, 0, 0, 0, 100, 100, 0);
  platform.AdvanceTime(50 * kMs);  // 60 ms: within the interval
  EXPECT_EQ(Frames(dir).size(), 1u);
  platform.AdvanceTime(60 * kMs);  // 120 ms: due since 100 ms, one interval after the first
  ASSERT_EQ(Frames(dir).size(), 2u);
  ExpectImageIsFrame(Frames(dir).back(), graphics->Output());
  // The name gives 100 ms, when the frame fell due, although the clock went from 60 to 120 ms in
  // one step.
  EXPECT_NE(Frames(dir).back().filename().string().find("000000100ms"), std::string::npos) << Frames(dir).back();
  platform.AdvanceTime(1000 * kMs);  // nothing changed
  EXPECT_EQ(Frames(dir).size(), 2u);

  gop->Blt(gop, &blue, EfiBltVideoFill, 0, 0, 200, 200, 10, 10, 0);
  graphics.reset();  // a change still unwritten goes out at the end
  EXPECT_EQ(Frames(dir).size(), 3u);
}

TEST(FrameDumps, AFirmwareWaitingForInputGetsItsFrameWrittenBeforeTheInputComes) {
  host::Platform platform;
  auto consoles = host::InstallConsoles(platform);
  const fs::path dir = FreshDir("frames-wait");
  auto graphics = host::InstallGraphics(platform, {.framesDir = dir, .frameIntervalMs = 100});
  host::ScriptedInput input(host::ParseInputScript("wait 5s Enter"), platform.Now(), consoles->Keys());
  platform.AddIdleSource(&input);
  // Writes the start frame and lets the interval run out, so the white square drawn next is due at
  // once, at 200 ms, long before the key at 5 s.
  platform.AdvanceTime(200 * 10'000);
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics->Output().Protocol();
  Pixel white{255, 255, 255, 0};
  gop->Blt(gop, &white, EfiBltVideoFill, 0, 0, 0, 0, 50, 50, 0);

  size_t framesWhenKeyArrived = 0;
  EFI_EVENT wait = platform.SystemTable()->ConIn->WaitForKey;
  UINTN index = 0;
  ASSERT_EQ(platform.BootServices()->WaitForEvent(1, &wait, &index), EFI_SUCCESS);
  // Counted as soon as the wait returns, before anything else could write a frame.
  framesWhenKeyArrived = Frames(dir).size();
  EXPECT_EQ(framesWhenKeyArrived, 2u);  // start frame and the white square, before the key
  EXPECT_NE(Frames(dir).back().filename().string().find("000000200ms"), std::string::npos) << Frames(dir).back();
  // The input is a local that is destroyed before the platform, which must not keep a pointer to
  // it.
  platform.RemoveIdleSource(&input);
}

TEST(FrameDumps, AFrameThatCannotBeWrittenStopsTheDumpsButNotTheRun) {
  host::Platform platform;
  const fs::path dir = FreshDir("frames-gone");
  auto graphics = host::InstallGraphics(platform, {.framesDir = dir});
  // With the directory gone, even the start frame fails. The count of 0 below also shows that it
  // is written as time passes, not during installation.
  fs::remove_all(dir);
  EXPECT_NO_THROW(platform.AdvanceTime(10 * 10'000));
  ASSERT_NE(graphics->Frames(), nullptr);
  EXPECT_TRUE(graphics->Frames()->Failed());
  EXPECT_EQ(graphics->Frames()->FramesWritten(), 0u);
}

TEST(Window, WithoutADisplayAskingForAWindowFailsAtOnceSayingWhy) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  host::Platform platform;
  try {
    host::InstallGraphics(platform, {.window = true});
    ADD_FAILURE() << "a window without a display was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
  }
  // Nothing of the failed installation stays behind.
  VOID* gop = nullptr;
  EXPECT_EQ(platform.BootServices()->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &gop), EFI_NOT_FOUND);
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
