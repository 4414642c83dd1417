/*
 * Reads and writes PNG files through libpng, with 8-bit RGBA in memory whatever the file's format.
 * libpng reports errors by jumping back to the setjmp point, where each function frees the libpng
 * structs and throws instead. The file handle closes itself on every way out.
 */
#include "tools/imagepack/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace velk::tools {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

RgbaImage ReadPng(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(path + ": cannot open");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers a failure of either create call; the destroy function accepts null pointers.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::runtime_error("libpng does not start");
  }
  // Declared before setjmp, so a jump back does not leave their scope without running the
  // destructors.
  RgbaImage image;
  std::vector<png_bytep> rows;
  // Returns 0 when first called; an error in a later libpng call comes back here with a nonzero
  // value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error(path + ": not a readable PNG");
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Expands palettes, low-bit grays and transparency entries. The next calls reduce 16-bit
  // channels, turn gray into RGB and add an opaque alpha where there is none, so each row is width
  // * 4 bytes, as At assumes.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the transformations and precede the row reads, so that libpng applies them.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  // The row pointers point into image.rgba, so it must have its final size before they are taken.
  for (int y = 0; y < image.height; ++y) rows.push_back(image.At(0, y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

void WritePng(const std::string& path, const RgbaImage& image) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error(path + ": cannot open for writing");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng does not start");
  }
  // Must be set before the first call that can write, since a failed write jumps here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(path + ": write failed");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) png_write_row(png, image.At(0, y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace velk::tools
