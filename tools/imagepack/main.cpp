// velk-imagepack: packs the UI's numbered pictures (PNG files rendered from the SVG sources)
// into one image pack and, on request, writes a contact sheet of them.
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/common/command_line.h"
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

int main(int argc, char** argv) {
  std::string output, sheet;
  std::vector<std::string> inputs;
  std::map<uint32_t, uint32_t> alphaSources;  // image -> its alpha source, for the sheet
  CommandLine line("velk-imagepack",
                   "velk-imagepack -o PACK.bin [--contact-sheet SHEET.png] [--alpha-source I:S]... N=IMAGE.png...",
                   "  Packs the numbered pictures (N=FILE, or a file name starting with its number) into\n"
                   "  one image pack; --contact-sheet also draws them all on one PNG, with image I shown\n"
                   "  again with the alpha taken from the red of image S for each --alpha-source I:S.");
  line.Option({"-o"}, [&](const std::string& v) { output = v; })
      .Option({"--contact-sheet"}, [&](const std::string& v) { sheet = v; })
      .Option({"--alpha-source"}, [&](const std::string& v) {
        size_t colon = v.find(':');
        auto number = [&](const std::string& digits) {
          if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            throw CommandLineError("--alpha-source needs IMAGE:SOURCE numbers, not '" + v + "'");
          return static_cast<uint32_t>(std::stoul(digits));
        };
        if (colon == std::string::npos) throw CommandLineError("--alpha-source needs IMAGE:SOURCE");
        alphaSources[number(v.substr(0, colon))] = number(v.substr(colon + 1));
      })
      .Operands([&](const std::string& v) { inputs.push_back(v); });
  if (auto status = line.Run(argc, argv)) return *status;
  if (output.empty() || inputs.empty()) return line.Fail("-o and at least one image are needed");
  std::map<uint32_t, RgbaImage> images;
  try {
    for (const std::string& arg : inputs) {
      auto [number, path] = NumberedInput(arg);
      if (images.count(number)) throw std::runtime_error("image " + std::to_string(number) + " given twice");
      images[number] = ReadPng(path);
    }
    std::vector<uint8_t> pack = BuildImagePack(images);
    WriteFileBytes(output, std::string(pack.begin(), pack.end()));
    if (!sheet.empty()) {
      std::map<uint32_t, RgbaImage> shown = images;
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
