/*
 * Draws a background, four squares, a copy of the first square and a gradient, then reads single
 * pixels back and compares them with the expected colours. SampleAt is the shared table of points:
 * the read-back check and the log for the runner both go through it, so they cannot disagree. A
 * change to the layout has to be carried into SampleAt as well.
 */
#include "tests/firmware/app/gop_pattern.h"

#include "tests/firmware/app/debug_console.h"

namespace {

struct Square {
  UINTN X, Y;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Colour;
};

constexpr UINTN kSquareSize = 64;
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kBackground = {0x20, 0x30, 0x40, 0};  // blue, green, red
constexpr Square kSquares[] = {
    {16, 16, {0x00, 0x00, 0xff, 0}},  // red
    {96, 16, {0x00, 0xff, 0x00, 0}},  // green
    {176, 16, {0xff, 0x00, 0x00, 0}},  // blue
    {256, 16, {0xff, 0xff, 0xff, 0}},  // white
};
// The red square copied on the screen (video to video).
constexpr UINTN kCopyX = 16, kCopyY = 112;

// A gradient sent from a buffer wider than the transfer, so Delta matters.
constexpr UINTN kGradientX = 112, kGradientY = 112, kGradientSize = 64, kGradientStride = 80;

// The factors keep each channel within a byte: at x = 63 the first is 252 and the third is 255 -
// 126 = 129.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL GradientPixel(UINTN x, UINTN y) {
  return {static_cast<UINT8>(x * 4), static_cast<UINT8>(y * 4), static_cast<UINT8>(0xff - x * 2), 0};
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL mGradient[kGradientSize * kGradientStride];

struct Sample {
  UINTN X, Y;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Colour;
};

// Points inside each drawn part, away from the edges.
constexpr UINTN kSampleCount = 4 + 1 + 1 + 3;
Sample SampleAt(UINTN i) {
  if (i < 4) return {kSquares[i].X + 20, kSquares[i].Y + 40, kSquares[i].Colour};
  if (i == 4) return {kCopyX + 32, kCopyY + 32, kSquares[0].Colour};
  if (i == 5) return {360, 150, kBackground};
  // Samples 6, 7 and 8 give gx = 5, 30, 55 and gy = 63, 43, 23, a falling diagonal on which the
  // colour differs at each point.
  const UINTN gx = (i - 6) * 25 + 5, gy = 63 - (i - 6) * 20;
  return {kGradientX + gx, kGradientY + gy, GradientPixel(gx, gy)};
}

// The Reserved byte is left out, since it carries no colour.
bool SamePixel(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& a, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

}  // namespace

bool DrawAndVerifyGopPattern(EFI_GRAPHICS_OUTPUT_PROTOCOL* Gop) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL fill = kBackground;
  if (EFI_ERROR(Gop->Blt(Gop, &fill, EfiBltVideoFill, 0, 0, 0, 0, GOP_PATTERN_WIDTH, GOP_PATTERN_HEIGHT, 0)))
    return false;
  for (const Square& square : kSquares) {
    fill = square.Colour;
    if (EFI_ERROR(Gop->Blt(Gop, &fill, EfiBltVideoFill, 0, 0, square.X, square.Y, kSquareSize, kSquareSize, 0)))
      return false;
  }
  if (EFI_ERROR(Gop->Blt(Gop, nullptr, EfiBltVideoToVideo, kSquares[0].X, kSquares[0].Y, kCopyX, kCopyY,
                         kSquareSize, kSquareSize, 0)))
    return false;
  // Each row holds 64 gradient pixels followed by 16 red ones. A Blt that took rows as 64 pixels
  // apart would start row 1 in that red filler and shift the rows after it.
  for (UINTN y = 0; y < kGradientSize; ++y)
    for (UINTN x = 0; x < kGradientStride; ++x)
      mGradient[y * kGradientStride + x] = x < kGradientSize ? GradientPixel(x, y) : kSquares[0].Colour;
  if (EFI_ERROR(Gop->Blt(Gop, mGradient, EfiBltBufferToVideo, 0, 0, kGradientX, kGradientY, kGradientSize,
                         kGradientSize, kGradientStride * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL))))
    return false;
  for (UINTN i = 0; i < kSampleCount; ++i) {
    const Sample sample = SampleAt(i);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL seen = {};
    if (EFI_ERROR(Gop->Blt(Gop, &seen, EfiBltVideoToBltBuffer, sample.X, sample.Y, 0, 0, 1, 1, 0)) ||
        !SamePixel(seen, sample.Colour)) {
      HarnessLog("pixel %d,%d reads %02x%02x%02x", static_cast<int>(sample.X), static_cast<int>(sample.Y),
                 seen.Red, seen.Green, seen.Blue);
      return false;
    }
  }
  return true;
}

// Logs the expected colours, not ones read from the screen, so the lines describe the display only
// after DrawAndVerifyGopPattern has succeeded.
void LogGopPatternPixels() {
  for (UINTN i = 0; i < kSampleCount; ++i) {
    const Sample s = SampleAt(i);
    HarnessLog("PIXEL %d %d %02x%02x%02x", static_cast<int>(s.X), static_cast<int>(s.Y), s.Colour.Red,
               s.Colour.Green, s.Colour.Blue);
  }
}
