/*
 * Decodes an 8-bit RGB PNG with libpng into one tightly packed byte vector and turns read errors
 * into std::runtime_error.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

RgbImage ReadRgbPng(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  RgbImage image;
  // libpng reports an error by jumping back here, as the png_error call below does, so the reader
  // and the file are released before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("cannot read " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
    png_error(png, "not 8-bit RGB");
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  // Widening to size_t first keeps the product out of 32-bit arithmetic; 1024 x 768 takes 2359296
  // bytes.
  image.rgb.resize(size_t{image.width} * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y) png_read_row(png, image.rgb.data() + size_t{y} * image.width * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}
