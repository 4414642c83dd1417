/*
 * Encodes a packed block of pixels as an 8-bit RGB PNG through libpng. The input is checked before
 * the file is opened, then rows are converted one at a time into a single reused buffer. Failures
 * surface as exceptions; a write that fails midway can leave a partial file behind.
 */
#include "platform/host/graphics/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace host {
namespace {

// Closes the file on each way out, exceptions included.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void WritePng(const std::filesystem::path& path, const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>& pixels,
              UINT32 width, UINT32 height) {
  if (width == 0 || height == 0 || pixels.size() != size_t{width} * height)
    throw std::invalid_argument("PNG " + path.string() + ": pixel count does not match the size");
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Also reached when png itself is null, which png_destroy_write_struct accepts.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG " + path.string() + ": out of memory");
  }
  // Allocated before setjmp, so a jump back from libpng does not skip its destructor.
  std::vector<png_byte> row(size_t{width} * 3);
  // libpng reports errors by jumping back here with a nonzero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);  // frame dumps are written often; size matters less than speed
  png_write_info(png, info);
  for (UINT32 y = 0; y < height; ++y) {
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* in = pixels.data() + size_t{y} * width;
    for (UINT32 x = 0; x < width; ++x) {
      // Reorders blue-green-red to RGB and drops the reserved byte; pixel 2 fills bytes 6 to 8.
      row[x * 3] = in[x].Red;
      row[x * 3 + 1] = in[x].Green;
      row[x * 3 + 2] = in[x].Blue;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Forces buffered data out, so a full disk is reported here rather than lost in the closer.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace host
