// The graphics output protocol: modes, SetMode, and the four block transfers with their
// bounds errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"

namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;
// The fields run Blue, Green, Red, Reserved, so the third value is the red one.
constexpr Pixel kRed{0, 0, 255, 0};
constexpr Pixel kGreen{0, 255, 0, 0};
constexpr Pixel kBlack{0, 0, 0, 0};

// Reserved is compared too, so the tests also fix what a transfer leaves in that byte.
bool operator==(const Pixel& a, const Pixel& b) {
  return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red && a.Reserved == b.Reserved;
}

// Each test gets a fresh platform with consoles and graphics, and reaches the protocol through the
// console-out handle as a UEFI client would.
class GraphicsOnPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    consoles_ = host::InstallConsoles(platform_);
    graphics_ = host::InstallGraphics(platform_);
    VOID* interface = nullptr;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests do not run with
    // gop_ still null.
    ASSERT_EQ(platform_.BootServices()->HandleProtocol(platform_.SystemTable()->ConsoleOutHandle,
                                                       &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &interface),
              EFI_SUCCESS);
    gop_ = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(interface);
  }
  // Takes graphics down before the consoles, the reverse of SetUp.
  void TearDown() override {
    graphics_.reset();
    consoles_.reset();
  }

  // Declared first so that it is destroyed last, after the objects installed on it.
  host::Platform platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop_ = nullptr;
};

TEST_F(GraphicsOnPlatform, OffersTheStandardModesOnTheConsoleOutHandleAndStartsAt1024x768) {
  ASSERT_NE(gop_, nullptr);
  const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* mode = gop_->Mode;
  EXPECT_EQ(mode->Info->HorizontalResolution, 1024u);
  EXPECT_EQ(mode->Info->VerticalResolution, 768u);
  EXPECT_EQ(mode->Info->PixelFormat, PixelBlueGreenRedReserved8BitPerColor);
  // Four bytes a pixel: 3,145,728 in all.
  EXPECT_EQ(mode->FrameBufferSize, 1024u * 768 * 4);

  std::vector<std::pair<UINT32, UINT32>> resolutions;
  for (UINT32 i = 0; i < mode->MaxMode; ++i) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    ASSERT_EQ(gop_->QueryMode(gop_, i, &size, &info), EFI_SUCCESS);
    EXPECT_EQ(size, sizeof(*info));
    resolutions.emplace_back(info->HorizontalResolution, info->VerticalResolution);
    // QueryMode hands over a pool buffer that the caller frees; the count of outstanding
    // allocations below would not be 0 without this.
    platform_.BootServices()->FreePool(info);
  }
  for (auto wanted : {std::pair<UINT32, UINT32>{800, 600}, {1024, 768}, {1280, 800}, {1920, 1080}})
    EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), wanted), resolutions.end());
  EXPECT_EQ(platform_.OutstandingPoolAllocations(), 0u);

  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
  // Mode numbers run from 0 to MaxMode - 1, so MaxMode is the first invalid one. The next two
  // calls use a valid mode and leave out one output pointer each.
  EXPECT_EQ(gop_->QueryMode(gop_, mode->MaxMode, &size, &info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gop_->QueryMode(gop_, 0, nullptr, &info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gop_->QueryMode(gop_, 0, &size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(GraphicsOnPlatform, SetModeSwitchesResolutionAndClearsTheFrameToBlack) {
  Pixel red = kRed;
  // Fills the frame with red first, so that black pixels later prove that SetMode cleared it.
  ASSERT_EQ(gop_->Blt(gop_, &red, EfiBltVideoFill, 0, 0, 0, 0, 1024, 768, 0), EFI_SUCCESS);
  const EFI_PHYSICAL_ADDRESS base = gop_->Mode->FrameBufferBase;
  // Starts as an invalid mode number, so if no 800 x 600 mode turns up, the SetMode assertion
  // fails instead of switching to some other mode.
  UINT32 small = gop_->Mode->MaxMode;
  for (UINT32 i = 0; i < gop_->Mode->MaxMode; ++i) {
    UINTN size;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info;
    gop_->QueryMode(gop_, i, &size, &info);
    if (info->HorizontalResolution == 800 && info->VerticalResolution == 600) small = i;
    platform_.BootServices()->FreePool(info);
  }
  ASSERT_EQ(gop_->SetMode(gop_, small), EFI_SUCCESS);
  EXPECT_EQ(gop_->Mode->Mode, small);
  EXPECT_EQ(gop_->Mode->Info->HorizontalResolution, 800u);
  EXPECT_EQ(gop_->Mode->Info->PixelsPerScanLine, 800u);
  EXPECT_EQ(gop_->Mode->FrameBufferSize, 800u * 600 * 4);
  EXPECT_EQ(gop_->Mode->FrameBufferBase, base);
  const auto* frame = reinterpret_cast<const Pixel*>(gop_->Mode->FrameBufferBase);
  // ASSERT stops at the first wrong pixel, where EXPECT could report up to 480,000 failures.
  for (size_t i = 0; i < 800u * 600; ++i) ASSERT_TRUE(frame[i] == kBlack) << "pixel " << i;
  // The old mode's size no longer counts: a blit that fitted 1024 x 768 is now outside.
  EXPECT_EQ(gop_->Blt(gop_, &red, EfiBltVideoFill, 0, 0, 900, 0, 10, 10, 0), EFI_INVALID_PARAMETER);

  // A refused mode number must leave the current mode in place.
  EXPECT_EQ(gop_->SetMode(gop_, gop_->Mode->MaxMode), EFI_UNSUPPORTED);
  EXPECT_EQ(gop_->Mode->Mode, small);
}

// The extra resolution is appended after the standard ones, so it has the last mode number and
// their numbers do not shift. A start mode with a zero width is refused with an exception.
TEST(GraphicsModes, AResolutionOutsideTheStandardOnesBecomesAnExtraStartMode) {
  host::Platform platform;
  auto graphics = host::InstallGraphics(platform, {.startMode = {1366, 768}});
  const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* mode = graphics->Output().Protocol()->Mode;
  EXPECT_EQ(mode->Mode, mode->MaxMode - 1);
  EXPECT_EQ(mode->Info->HorizontalResolution, 1366u);
  EXPECT_EQ(mode->MaxMode, host::StandardResolutions().size() + 1);
  EXPECT_THROW(host::InstallGraphics(platform, {.startMode = {0, 768}}), std::invalid_argument);
}

// Block transfers on a small 8 x 6 display, so every pixel can be checked.
class BlockTransfers : public ::testing::Test {
 protected:
  static constexpr UINTN kWidth = 8, kHeight = 6;
  host::Platform platform_;
  // Offers a single mode and starts in mode 0. The member order matters: output_ is built from
  // platform_, and gop_ from output_.
  host::GraphicsOutput output_{platform_.BootServices(), {{kWidth, kHeight}}, 0};
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop_ = output_.Protocol();

  // Rows follow one another without padding: (5, 3) is element 3 * 8 + 5 = 29.
  Pixel At(UINTN x, UINTN y) const { return output_.Pixels()[y * kWidth + x]; }
  // Each pixel distinct: Red = x, Green = y.
  void PaintCoordinates() {
    std::vector<Pixel> pattern(kWidth * kHeight);
    for (UINTN y = 0; y < kHeight; ++y)
      for (UINTN x = 0; x < kWidth; ++x) pattern[y * kWidth + x] = {0, UINT8(y), UINT8(x), 0};
    ASSERT_EQ(gop_->Blt(gop_, pattern.data(), EfiBltBufferToVideo, 0, 0, 0, 0, kWidth, kHeight, 0), EFI_SUCCESS);
  }
};

TEST_F(BlockTransfers, VideoFillCoversExactlyTheRectangleUpToTheEdges) {
  Pixel green = kGreen;
  // The 3 x 3 rectangle at (5, 3) ends exactly at column 8 and row 6, so it touches both edges
  // without crossing them.
  ASSERT_EQ(gop_->Blt(gop_, &green, EfiBltVideoFill, 99, 99, 5, 3, 3, 3, 0), EFI_SUCCESS);  // source ignored
  for (UINTN y = 0; y < kHeight; ++y)
    for (UINTN x = 0; x < kWidth; ++x)
      EXPECT_TRUE(At(x, y) == (x >= 5 && y >= 3 ? kGreen : kBlack)) << x << "," << y;
}

TEST_F(BlockTransfers, VideoToBufferAndBackHonourDeltaAndBufferOffsets) {
  PaintCoordinates();
  // A 10-pixel-wide buffer; the 3 x 2 rectangle at video (4, 1) lands at buffer (2, 1).
  constexpr UINTN kBufferWidth = 10;
  std::vector<Pixel> buffer(kBufferWidth * 4, kBlack);
  // Delta is the length of a buffer row in bytes, here 10 * 4 = 40. The first pixel therefore
  // lands at byte 1 * 40 + 2 * 4 = 48.
  ASSERT_EQ(gop_->Blt(gop_, buffer.data(), EfiBltVideoToBltBuffer, 4, 1, 2, 1, 3, 2, kBufferWidth * sizeof(Pixel)),
            EFI_SUCCESS);
  for (UINTN y = 0; y < 4; ++y)
    for (UINTN x = 0; x < kBufferWidth; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      // Subtracts the buffer origin and adds the video origin: buffer (3, 2) must hold video (5,
      // 2), that is Green 2 and Red 5. Everything outside the rectangle must still be black.
      const Pixel expected = inside ? Pixel{0, UINT8(y - 1 + 1), UINT8(x - 2 + 4), 0} : kBlack;
      EXPECT_TRUE(buffer[y * kBufferWidth + x] == expected) << x << "," << y;
    }

  // Back to the video at (0, 4), reading from buffer (2, 1): the rectangle reappears there.
  ASSERT_EQ(gop_->Blt(gop_, buffer.data(), EfiBltBufferToVideo, 2, 1, 0, 4, 3, 2, kBufferWidth * sizeof(Pixel)),
            EFI_SUCCESS);
  // Video (1, 5) must now show what was first at (5, 2), so Green is 5 - 4 + 1 = 2 and Red is 1 +
  // 4 = 5.
  for (UINTN y = 4; y < 6; ++y)
    for (UINTN x = 0; x < 3; ++x) EXPECT_TRUE(At(x, y) == (Pixel{0, UINT8(y - 4 + 1), UINT8(x + 4), 0})) << x << "," << y;
  EXPECT_TRUE(At(3, 4) == (Pixel{0, 4, 3, 0}));  // next to it: untouched
}

// Two directions are needed because a fixed copying order can only get one right. Going forward
// while moving by (+1, +1) would overwrite (1, 1) with (0, 0) before (1, 1) is read as a source,
// smearing pixels along the diagonal.
TEST_F(BlockTransfers, VideoToVideoCopiesOverlappingRectanglesAsIfThroughACopy) {
  // Overlapping moves of a 6 x 4 block by (+1, +1) and by (-1, -1).
  for (bool downRight : {true, false}) {
    // Repainted for each direction, since the first move has already changed the picture.
    PaintCoordinates();
    const UINTN sx = downRight ? 0 : 1, sy = sx;
    const UINTN tx = downRight ? 1 : 0, ty = tx;
    ASSERT_EQ(gop_->Blt(gop_, nullptr, EfiBltVideoToVideo, sx, sy, tx, ty, 6, 4, 0), EFI_SUCCESS);
    // The expected values come from the source coordinates as painted, so a pixel read after being
    // overwritten shows up as a wrong Red or Green.
    for (UINTN y = 0; y < 4; ++y)
      for (UINTN x = 0; x < 6; ++x)
        EXPECT_TRUE(At(tx + x, ty + y) == (Pixel{0, UINT8(sy + y), UINT8(sx + x), 0})) << x << "," << y;
  }
}

TEST_F(BlockTransfers, RectanglesOutsideTheScreenAndBadArgumentsAreRefusedWithoutWriting) {
  PaintCoordinates();
  const auto before = output_.Pixels();
  const UINT64 generation = output_.Generation();
  // Red cannot come from the painted screen, whose Red values stop at 7, so a refused read that
  // still wrote here would be noticed.
  std::vector<Pixel> buffer(64, kRed);
  // Sums with this value wrap: kHuge + 2 is 1, which a plain "start + width <= 8" test would
  // accept.
  constexpr UINTN kHuge = ~UINTN{0};
  // The coordinates, size and delta follow Blt's argument order; op and buffer stand the other way
  // round than in the call.
  struct Case {
    const char* what;
    EFI_GRAPHICS_OUTPUT_BLT_OPERATION op;
    Pixel* buffer;
    UINTN sx, sy, dx, dy, w, h, delta;
  };
  // Apart from the wrapping cases, the bad rectangles miss by one pixel: 6 + 3 = 9 columns on a
  // screen of 8, or 5 + 2 = 7 rows on one of 6. For the buffer rows, a delta of 8 bytes holds 2
  // pixels while 1 + 2 = 3 are needed, and 16 bytes hold 4 while 3 + 2 = 5 are needed.
  const Case cases[] = {
      {"fill past the right edge", EfiBltVideoFill, buffer.data(), 0, 0, 6, 0, 3, 1, 0},
      {"fill past the bottom edge", EfiBltVideoFill, buffer.data(), 0, 0, 0, 5, 1, 2, 0},
      {"fill with no width", EfiBltVideoFill, buffer.data(), 0, 0, 0, 0, 0, 1, 0},
      {"fill with no height", EfiBltVideoFill, buffer.data(), 0, 0, 0, 0, 1, 0, 0},
      {"fill without a colour", EfiBltVideoFill, nullptr, 0, 0, 0, 0, 1, 1, 0},
      {"fill at a wrapping column", EfiBltVideoFill, buffer.data(), 0, 0, kHuge, 0, 2, 1, 0},
      {"read past the right edge", EfiBltVideoToBltBuffer, buffer.data(), 7, 0, 0, 0, 2, 1, 0},
      {"read past the bottom edge", EfiBltVideoToBltBuffer, buffer.data(), 0, 6, 0, 0, 1, 1, 0},
      {"read into a row narrower than the rectangle", EfiBltVideoToBltBuffer, buffer.data(), 0, 0, 1, 0, 2, 1, 8},
      {"write past the right edge", EfiBltBufferToVideo, buffer.data(), 0, 0, 7, 0, 2, 1, 0},
      {"write past the bottom edge", EfiBltBufferToVideo, buffer.data(), 0, 0, 0, 4, 1, 3, 0},
      {"write from beyond the buffer row", EfiBltBufferToVideo, buffer.data(), 3, 0, 0, 0, 2, 1, 16},
      {"write without a buffer", EfiBltBufferToVideo, nullptr, 0, 0, 0, 0, 1, 1, 0},
      {"copy from outside", EfiBltVideoToVideo, nullptr, 4, 3, 0, 0, 5, 1, 0},
      {"copy to outside", EfiBltVideoToVideo, nullptr, 0, 0, 0, 3, 1, 4, 0},
      {"copy with a wrapping height", EfiBltVideoToVideo, nullptr, 0, 1, 0, 0, 1, kHuge, 0},
      {"unknown operation", EfiGraphicsOutputBltOperationMax, buffer.data(), 0, 0, 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gop_->Blt(gop_, c.buffer, c.op, c.sx, c.sy, c.dx, c.dy, c.w, c.h, c.delta), EFI_INVALID_PARAMETER)
        << c.what;
  }
  const auto after = output_.Pixels();
  // Checked once after all the cases, so a difference here shows that some refused call wrote, but
  // not which one.
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(Pixel)), 0);
  EXPECT_EQ(output_.Generation(), generation);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](const Pixel& p) { return p == kRed; }));
}

}  // namespace
