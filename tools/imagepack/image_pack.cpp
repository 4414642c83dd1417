/*
 * Builds the binary image pack and draws the contact sheet. BuildImagePack goes over the images
 * twice, first for the entries with their computed offsets, then for the pixels, and both passes
 * must agree on order and padding. ContactSheet first places the images in rows, which fixes the
 * sheet's size, and then paints them. WithAlphaFromRed makes a combined picture that can be shown
 * like any other.
 */
#include "tools/imagepack/image_pack.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tools/common/byte_buffer.h"
#include "tools/imagepack/image_pack_format.h"

namespace velk::tools {

std::vector<uint8_t> BuildImagePack(const std::map<uint32_t, RgbaImage>& images) {
  ByteBuffer out;
  out.u32(UI_IMAGE_PACK_SIGNATURE);
  out.u32(images.size());
  // Pixels start after the header and all entries: with two images at 8 + 2 * 12 = 32. The sum is
  // kept in 64 bits so the limit check below sees it before it is narrowed to the 32-bit field.
  uint64_t offset = sizeof(UI_IMAGE_PACK_HEADER) + images.size() * sizeof(UI_IMAGE_PACK_ENTRY);
  for (const auto& [number, image] : images) {
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF)
      throw std::runtime_error("image " + std::to_string(number) + " has an unusable size");
    // The padding loop of the second pass must round in the same way, or the offsets would miss
    // the pixels.
    offset = (offset + 3) / 4 * 4;  // pixels 4-byte aligned
    if (offset > 0xFFFFFFFF) throw std::runtime_error("image pack exceeds 4 GiB");
    out.u32(number);
    out.u16(image.width);
    out.u16(image.height);
    out.u32(offset);
    offset += image.rgba.size();
  }
  for (const auto& [number, image] : images) {
    while (out.size() % 4) out.u8(0);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
      out.u8(image.rgba[i + 2]);  // blue
      out.u8(image.rgba[i + 1]);  // green
      out.u8(image.rgba[i + 0]);  // red
      out.u8(image.rgba[i + 3]);  // alpha
    }
  }
  return out.bytes();
}

RgbaImage WithAlphaFromRed(const RgbaImage& image, const RgbaImage& alphaSource) {
  if (image.width != alphaSource.width || image.height != alphaSource.height)
    throw std::runtime_error("alpha source size differs from its image");
  RgbaImage out = image;
  // Equal sizes make index i the same pixel in both pictures.
  for (size_t i = 0; i < out.rgba.size(); i += 4) out.rgba[i + 3] = alphaSource.rgba[i];
  return out;
}

RgbaImage ContactSheet(const std::map<uint32_t, RgbaImage>& images, int sheetWidth) {
  constexpr int kGap = 12;
  struct Placement {
    const RgbaImage* image;
    int x, y;
  };
  std::vector<Placement> placed;
  int x = kGap, y = kGap, rowHeight = 0, width = sheetWidth;
  for (const auto& entry : images) {
    const RgbaImage& image = entry.second;
    // Starts a new row when the image and its right gap do not fit. The test x > kGap keeps an
    // image wider than the sheet from leaving an empty row before it. With a sheet width of 1100,
    // a 1000-pixel image moves x from 12 to 1024, so a 100-pixel one (1136) wraps.
    if (x + image.width + kGap > sheetWidth && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    placed.push_back({&image, x, y});
    // An image that is too wide even for its own row widens the whole sheet.
    width = std::max(width, x + image.width + kGap);
    x += image.width + kGap;
    rowHeight = std::max(rowHeight, image.height);
  }
  RgbaImage sheet;
  sheet.width = width;
  sheet.height = y + rowHeight + kGap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
  for (int py = 0; py < sheet.height; ++py)
    for (int px = 0; px < sheet.width; ++px) {
      uint8_t* p = sheet.At(px, py);
      p[0] = p[1] = p[2] = 0x50;
      p[3] = 0xFF;
    }
  for (const Placement& pl : placed) {
    // Frame one pixel outside the picture, checkerboard under it.
    for (int py = -1; py <= pl.image->height; ++py)
      for (int px = -1; px <= pl.image->width; ++px) {
        // Coordinates of -1 stay on the sheet because each picture has a gap of kGap around it.
        uint8_t* d = sheet.At(pl.x + px, pl.y + py);
        bool edge = px < 0 || py < 0 || px == pl.image->width || py == pl.image->height;
        uint8_t check = ((px / 4 + py / 4) & 1) ? 0xCC : 0xFF;
        uint8_t base[3] = {check, check, check};
        if (edge) base[0] = 0x00, base[1] = 0x96, base[2] = 0xD6;  // accent-blue frame (RGB)
        const uint8_t* s = edge ? nullptr : pl.image->At(px, py);
        // Blends the picture over the checkerboard by its alpha: 200 at alpha 128 over 255 gives
        // (200 * 128 + 255 * 127) / 255 = 227.
        for (int c = 0; c < 3; ++c) d[c] = s ? static_cast<uint8_t>((s[c] * s[3] + base[c] * (255 - s[3])) / 255) : base[c];
        d[3] = 0xFF;
      }
  }
  return sheet;
}

}  // namespace velk::tools
