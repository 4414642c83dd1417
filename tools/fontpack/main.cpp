// velk-fontpack: packs the UI's bitmap font from real fonts for the characters the UI draws
// and those of the project's string sources.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/text_encoding.h"
#include "tools/fontpack/bitmap_font.h"
#include "tools/fontpack/glyph_set.h"

using namespace velk::tools;

// Merges the built-in character set with the characters found in the given string files, packs
// them into one font and writes it out. The file is written only after packing has succeeded, so a
// font that cannot be loaded or a glyph that does not fit leaves an earlier output untouched. An
// unknown option or a missing font or output path returns 2, and a failure while reading, packing
// or writing returns 1.
int main(int argc, char** argv) {
  FontSources sources;
  std::string output;
  std::vector<std::string> uniFiles;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option in last place has no value, fails this test and ends up as an unexpected argument.
    if ((arg == "--latin" || arg == "--cjk" || arg == "-o" || arg == "--size") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--latin") sources.latin = value;
      else if (arg == "--cjk") sources.cjk = value;
      else if (arg == "-o") output = value;
      else sources.pixelSize = std::stoi(value);
    } else if (!arg.empty() && arg[0] != '-') {
      uniFiles.push_back(arg);
    } else {
      std::fprintf(stderr, "velk-fontpack: unexpected argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (sources.latin.empty() || sources.cjk.empty() || output.empty()) {
    std::fprintf(stderr, "usage: velk-fontpack --latin FONT.ttf --cjk FONT.ttf [--size PX] -o FONT.bin [STRINGS.uni...]\n");
    return 2;
  }
  try {
    std::set<char32_t> characters = BaseCharacterSet();
    for (char32_t c : CharactersOfStringSources(uniFiles)) characters.insert(c);
    PackedFont font = PackBitmapFont(sources, characters);
    WriteFileBytes(output, std::string(font.bytes.begin(), font.bytes.end()));
    std::printf("velk-fontpack: %d glyphs, %zu bytes, from %zu string sources\n", font.glyphCount, font.bytes.size(),
                uniFiles.size());
    // Missing glyphs are reported without changing the exit code, so the font is still produced.
    for (char32_t c : font.missing) std::printf("velk-fontpack: no glyph for U+%04X\n", static_cast<unsigned>(c));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velk-fontpack: %s\n", e.what());
    return 1;
  }
  return 0;
}
