// velk-imagepack: packs the UI's numbered pictures (PNG files rendered from the SVG sources)
// into one image pack and, on request, writes a contact sheet of them.
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/common/text_encoding.h"
#include "tools/imagepack/image_pack.h"

using namespace velk::tools;

namespace {

// "N=path" or a path whose file name starts with the image number ("06_help_icon.png").
std::pair<uint32_t, std::string> NumberedInput(const std::string& arg) {
  size_t eq = arg.find('=');
  // Without a "/" find_last_of returns npos, and npos + 1 wraps to 0, so the whole argument is the
  // file name. "art/06_help_icon.png" yields the digits "06" and keeps the full path.
  std::string digits = eq != std::string::npos ? arg.substr(0, eq) : arg.substr(arg.find_last_of('/') + 1);
  std::string path = eq != std::string::npos ? arg.substr(eq + 1) : arg;
  size_t n = 0;
  while (n < digits.size() && std::isdigit(static_cast<unsigned char>(digits[n]))) ++n;
  // With "N=" everything before the sign must be digits; a file name only has to begin with one.
  if (n == 0 || (eq != std::string::npos && n != digits.size()))
    throw std::runtime_error(arg + ": give the image number as N=FILE or as the file name's prefix");
  // stoul reads base 10, so "06" is 6 and not octal.
  return {static_cast<uint32_t>(std::stoul(digits.substr(0, n))), path};
}

}  // namespace

// Returns 0 on success, 1 when an exception was reported and 2 when the output or the images are
// missing.
int main(int argc, char** argv) {
  std::string output, sheet;
  std::map<uint32_t, RgbaImage> images;
  std::map<uint32_t, uint32_t> alphaSources;  // image -> its alpha source, for the sheet
  try {
    for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      // An option given last, without its value, matches no branch and is refused as an unexpected
      // argument.
      if ((arg == "-o" || arg == "--contact-sheet") && i + 1 < argc) {
        (arg == "-o" ? output : sheet) = argv[++i];
      } else if (arg == "--alpha-source" && i + 1 < argc) {  // IMAGE:SOURCE
        std::string v = argv[++i];
        size_t colon = v.find(':');
        if (colon == std::string::npos) throw std::runtime_error("--alpha-source needs IMAGE:SOURCE");
        // A later pair for the same image replaces the earlier one. Text that is not a number
        // makes stoul throw, which the handler below reports.
        alphaSources[std::stoul(v.substr(0, colon))] = std::stoul(v.substr(colon + 1));
      } else if (!arg.empty() && arg[0] != '-') {
        auto [number, path] = NumberedInput(arg);
        // Compared by number, so "06_a.png" and "6=b.png" collide instead of one replacing the
        // other.
        if (images.count(number)) throw std::runtime_error("image " + std::to_string(number) + " given twice");
        images[number] = ReadPng(path);
      } else {
        throw std::runtime_error("unexpected argument " + arg);
      }
    }
    if (output.empty() || images.empty()) {
      std::fprintf(stderr, "usage: velk-imagepack -o PACK.bin [--contact-sheet SHEET.png] [--alpha-source I:S]... "
                           "N=IMAGE.png...\n");
      return 2;
    }
    // The pack is written before the sheet is drawn, and from the pictures as read; alpha sources
    // affect the sheet alone.
    std::vector<uint8_t> pack = BuildImagePack(images);
    WriteFileBytes(output, std::string(pack.begin(), pack.end()));
    if (!sheet.empty()) {
      std::map<uint32_t, RgbaImage> shown = images;
      // Combined pictures are numbered after the highest real one, so they replace none and come
      // last: with 12 as the highest, the first gets 13. The map is not empty here, which rbegin
      // needs. Pairs that name an image not given are passed over.
      uint32_t next = images.rbegin()->first + 1;
      for (auto [image, source] : alphaSources)
        if (images.count(image) && images.count(source))
          shown[next++] = WithAlphaFromRed(images.at(image), images.at(source));
      WritePng(sheet, ContactSheet(shown));
    }
    std::printf("velk-imagepack: %zu images, %zu bytes\n", images.size(), pack.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-imagepack: %s\n", e.what());
    return 1;
  }
  return 0;
}
