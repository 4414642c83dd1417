// Reads back the PNG files the platform writes (8-bit RGB), for comparing pixels.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, row by row
};

// Throws std::runtime_error when the file is not an 8-bit RGB PNG.
RgbImage ReadRgbPng(const std::filesystem::path& path);
