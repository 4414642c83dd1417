// RGBA images read from and written to PNG files with libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, row after row
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Throws std::runtime_error on unreadable or malformed files.
RgbaImage ReadPng(const std::string& path);
void WritePng(const std::string& path, const RgbaImage& image);

}  // namespace velk::tools
