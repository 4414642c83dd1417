// Looking at a screenshot as a user would: colours of pixels, regions that differ from a
// background, and the selection bar of a setup page.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "tests/graphics/png_reader.h"

namespace picture {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
// The colours the setup UI draws with.
constexpr Rgb kSelectionBlue = {0x00, 0x96, 0xD6};
constexpr Rgb kWhite = {0xFF, 0xFF, 0xFF};
constexpr Rgb kHoverGrey = {0xC8, 0xC8, 0xC8};

// Columns [left, right) and rows [top, bottom).
struct Rect {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
  uint32_t Width() const { return right - left; }
  uint32_t Height() const { return bottom - top; }
};

inline Rgb At(const RgbImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgb[(size_t{y} * image.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Whether a and b differ by more than Tolerance in some channel.
inline bool Differs(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance || std::abs(a.b - b.b) > tolerance;
}

// How many pixels of Area differ from Background by more than Tolerance.
inline size_t CountDiffering(const RgbImage& image, Rect area, Rgb background, int tolerance = 40) {
  size_t count = 0;
  for (uint32_t y = area.top; y < area.bottom && y < image.height; ++y)
    for (uint32_t x = area.left; x < area.right && x < image.width; ++x) count += Differs(At(image, x, y), background, tolerance);
  return count;
}

// How many pixels of Area are within Tolerance of Colour.
inline size_t CountNear(const RgbImage& image, Rect area, Rgb colour, int tolerance = 40) {
  size_t count = 0;
  for (uint32_t y = area.top; y < area.bottom && y < image.height; ++y)
    for (uint32_t x = area.left; x < area.right && x < image.width; ++x) count += !Differs(At(image, x, y), colour, tolerance);
  return count;
}

// The smallest rectangle of Area holding every pixel that differs from Background; none
// when all of Area is Background.
inline std::optional<Rect> BoundsOfDiffering(const RgbImage& image, Rect area, Rgb background, int tolerance = 40) {
  std::optional<Rect> bounds;
  for (uint32_t y = area.top; y < area.bottom && y < image.height; ++y)
    for (uint32_t x = area.left; x < area.right && x < image.width; ++x) {
      if (!Differs(At(image, x, y), background, tolerance)) continue;
      if (!bounds) bounds = Rect{x, y, x + 1, y + 1};
      bounds->left = std::min(bounds->left, x);
      bounds->right = std::max(bounds->right, x + 1);
      bounds->top = std::min(bounds->top, y);
      bounds->bottom = std::max(bounds->bottom, y + 1);
    }
  return bounds;
}

// The longest run of pixels on row Y within [Left, Right) that differ from Background.
inline uint32_t LongestRunOnRow(const RgbImage& image, uint32_t y, uint32_t left, uint32_t right, Rgb background,
                                int tolerance = 40) {
  uint32_t best = 0, run = 0;
  for (uint32_t x = left; x < right && x < image.width; ++x) {
    run = Differs(At(image, x, y), background, tolerance) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// The rectangle of Colour that contains column X of Area: its rows are the first run of
// Colour at X within Area at least MinRows tall (thinner lines are decoration), its
// columns the run of Colour on that run's first row (above any text on the bar).
inline std::optional<Rect> FindBar(const RgbImage& image, Rect area, uint32_t x, Rgb colour, uint32_t minRows = 12) {
  const uint32_t end = std::min(area.bottom, image.height);
  for (uint32_t top = area.top; top < end;) {
    if (At(image, x, top) != colour) {
      ++top;
      continue;
    }
    uint32_t bottom = top;
    while (bottom < end && At(image, x, bottom) == colour) ++bottom;
    if (bottom - top >= minRows) {
      uint32_t left = x, right = x;
      while (left > area.left && At(image, left - 1, top) == colour) --left;
      while (right < std::min(area.right, image.width) && At(image, right, top) == colour) ++right;
      return Rect{left, top, right, bottom};
    }
    top = bottom;
  }
  return std::nullopt;
}

}  // namespace picture
