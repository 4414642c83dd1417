// Writes a frame of blue-green-red-reserved pixels as an 8-bit RGB PNG file.
#pragma once
#include <filesystem>
#include <vector>

#include "uefi/protocol/graphics_pixel.h"

namespace host {

// `pixels` holds width x height pixels row by row. Throws std::runtime_error naming the
// file when it cannot be written.
void WritePng(const std::filesystem::path& path, const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>& pixels,
              UINT32 width, UINT32 height);

}  // namespace host
