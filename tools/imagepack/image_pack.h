// Packing numbered RGBA pictures into the UI image pack, and a contact sheet of them.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "tools/imagepack/png_image.h"

namespace velk::tools {

// Pixels are stored as Blue, Green, Red, alpha; throws when an image exceeds 65535 pixels a side.
std::vector<uint8_t> BuildImagePack(const std::map<uint32_t, RgbaImage>& images);

// `image` with the red channel of `alphaSource` as its alpha (the UI does this for the help
// icon and the check box); sizes must match.
RgbaImage WithAlphaFromRed(const RgbaImage& image, const RgbaImage& alphaSource);

// All images on one sheet, in number order, each on a checkerboard (so transparency shows) with
// a frame around it; images wider than the sheet are placed on a row of their own.
RgbaImage ContactSheet(const std::map<uint32_t, RgbaImage>& images, int sheetWidth = 1100);

}  // namespace velk::tools
