// velk-fontpack: packs the UI's bitmap font from real fonts for the characters the UI draws
// and those of the project's string sources.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/text_encoding.h"
#include "tools/fontpack/bitmap_font.h"
#include "tools/fontpack/glyph_set.h"

using namespace velk::tools;

int main(int argc, char** argv) {
  FontSources sources;
  std::string output;
  std::vector<std::string> uniFiles;
  CommandLine line("velk-fontpack", "velk-fontpack --latin FONT.ttf --cjk FONT.ttf [--size PX] -o FONT.bin [STRINGS.uni...]",
                   "  Packs the bitmap font of the characters the UI draws and of every string in the\n"
                   "  STRINGS.uni sources: East Asian characters from --cjk, the others from --latin\n"
                   "  (which also gives the line metrics), each font standing in for the other's gaps;\n"
                   "  PX is the em size of the 4x raster the glyphs are reduced from (default 60).");
  line.Option({"--latin"}, [&](const std::string& v) { sources.latin = v; })
      .Option({"--cjk"}, [&](const std::string& v) { sources.cjk = v; })
      .Option({"-o"}, [&](const std::string& v) { output = v; })
      .Option({"--size"}, [&](const std::string& v) {
        size_t used = 0;
        int px = 0;
        try {
          px = std::stoi(v, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != v.size() || px < 1 || px > 1024)
          throw CommandLineError("--size: '" + v + "' is not a pixel size from 1 to 1024");
        sources.pixelSize = px;
      })
      .Operands([&](const std::string& v) { uniFiles.push_back(v); });
  if (auto status = line.Run(argc, argv)) return *status;
  if (sources.latin.empty() || sources.cjk.empty() || output.empty()) return line.Fail("--latin, --cjk and -o are needed");
  try {
    std::set<char32_t> characters = BaseCharacterSet();
    for (char32_t c : CharactersOfStringSources(uniFiles)) characters.insert(c);
    PackedFont font = PackBitmapFont(sources, characters);
    WriteFileBytes(output, std::string(font.bytes.begin(), font.bytes.end()));
    std::printf("velk-fontpack: %d glyphs, %zu bytes, from %zu string sources\n", font.glyphCount, font.bytes.size(),
                uniFiles.size());
    for (char32_t c : font.missing) std::printf("velk-fontpack: no glyph for U+%04X\n", static_cast<unsigned>(c));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-fontpack: %s\n", e.what());
    return 1;
  }
  return 0;
}
