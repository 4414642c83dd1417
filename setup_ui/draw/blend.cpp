// The blend rule computed directly, four pixels at a time in 16-bit lanes. It gives the
// same value as the 16 MiB (destination, source, alpha) lookup table for every triple and
// is many times faster on the full-screen bench, so the driver needs no table.
#include "setup_ui/draw/blend.h"

namespace {

// Four pixels as 32-bit lanes, and the same register as 16-bit lanes.
typedef UINT32 Pixels4 __attribute__((vector_size(16)));
typedef UINT16 Halves8 __attribute__((vector_size(16)));
typedef INT16 Mask8 __attribute__((vector_size(16)));

constexpr UINTN kPixelsPerStep = 4;

// Each pixel's 16-bit halves hold Blue|Green and Red|alpha. The even bytes (blue, red) and
// the odd bytes (green, alpha) are weighed in separate registers, so that one 16-bit
// multiply weighs eight channels. The source weight w is alpha, or 256 for alpha 255 (the
// source comes through exactly); alpha 0 gives w = 0 and the destination. The alpha lanes
// get weight 0, so the destination keeps its alpha.
inline VOID BlendStep(UI_PIXEL_WORD* destination, const UI_PIXEL_WORD* source) {
  Pixels4 s32;
  Pixels4 d32;
  __builtin_memcpy(&s32, source, sizeof(s32));
  __builtin_memcpy(&d32, destination, sizeof(d32));
  const Halves8 s = reinterpret_cast<Halves8>(s32);
  const Halves8 d = reinterpret_cast<Halves8>(d32);
  const Halves8 sOdd = s >> 8;  // green, alpha of each pixel
  Halves8 w = __builtin_shufflevector(sOdd, sOdd, 1, 1, 3, 3, 5, 5, 7, 7);
  w -= reinterpret_cast<Halves8>(reinterpret_cast<Mask8>(w == 255));  // the mask is -1: 255 becomes 256
  const Halves8 oddWeight = reinterpret_cast<Halves8>(reinterpret_cast<Pixels4>(w) & 0x0000FFFF);
  // (256 - w) * d + w * s = 256 * d + w * (s - d), exact in 16-bit wrap-around arithmetic
  // because the true value lies in 0 to 65280.
  const Halves8 even = ((d << 8) + w * ((s & 0x00FF) - (d & 0x00FF))) >> 8;
  const Halves8 odd = ((d & 0xFF00) + oddWeight * (sOdd - (d >> 8))) & 0xFF00;
  const Halves8 result = even | odd;
  __builtin_memcpy(destination, &result, sizeof(result));
}

// The same for one pixel.
inline UINT32 BlendPixel(UINT32 d, UINT32 s) {
  const UINT32 alpha = s >> 24;
  const UINT32 weight = alpha + ((alpha + 1) >> 8);
  const UINT32 inverse = 256 - weight;
  const UINT32 redBlue = (((d & 0x00FF00FF) * inverse + (s & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
  const UINT32 green = (((d >> 8) & 0xFF) * inverse + ((s >> 8) & 0xFF) * weight) & 0x0000FF00;
  return redBlue | green | (d & 0xFF000000);
}

// Pictures are mostly runs of clear and of opaque pixels: a group of eight that is all
// clear leaves the destination as it is, one that is all opaque takes the source colours.
inline bool BlendFastGroup(UI_PIXEL_WORD* destination, const UI_PIXEL_WORD* source) {
  constexpr UINT64 kAlphas = 0xFF000000FF000000ull;
  UINT64 pairs[4];
  __builtin_memcpy(pairs, source, sizeof(pairs));
  if (((pairs[0] | pairs[1] | pairs[2] | pairs[3]) & kAlphas) == 0) return true;
  if ((pairs[0] & pairs[1] & pairs[2] & pairs[3] & kAlphas) != kAlphas) return false;
  for (UINTN half = 0; half < 2; ++half) {
    Pixels4 s;
    Pixels4 d;
    __builtin_memcpy(&s, source + 4 * half, sizeof(s));
    __builtin_memcpy(&d, destination + 4 * half, sizeof(d));
    d = (d & 0xFF000000) | (s & 0x00FFFFFF);
    __builtin_memcpy(destination + 4 * half, &d, sizeof(d));
  }
  return true;
}

}  // namespace

VOID UiBlendRow(UI_PIXEL_WORD* Destination, const UI_PIXEL_WORD* Source, UINTN Count) {
  UINTN i = 0;
  for (; i + 2 * kPixelsPerStep <= Count; i += 2 * kPixelsPerStep) {
    if (BlendFastGroup(Destination + i, Source + i)) continue;
    // Two independent steps per pass overlap their multiplies.
    BlendStep(Destination + i, Source + i);
    BlendStep(Destination + i + kPixelsPerStep, Source + i + kPixelsPerStep);
  }
  for (; i + kPixelsPerStep <= Count; i += kPixelsPerStep) BlendStep(Destination + i, Source + i);
  for (; i < Count; ++i) Destination[i] = BlendPixel(Destination[i], Source[i]);
}
