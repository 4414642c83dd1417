#include "tools/fontpack/glyph_set.h"

#include <cctype>
#include <string>

#include "tools/common/text_encoding.h"

namespace velk::tools {

std::set<char32_t> BaseCharacterSet() {
  std::set<char32_t> s;
  for (char32_t c = 0x20; c <= 0x7E; ++c) s.insert(c);
  for (char32_t c = 0xA0; c <= 0xFF; ++c) s.insert(c);
  // What a firmware keyboard of the setup's languages can type, beyond the string files:
  // Latin Extended-A, Greek, Cyrillic, general punctuation, currency and letterlike symbols.
  for (char32_t c = 0x100; c <= 0x17F; ++c) s.insert(c);
  for (char32_t c = 0x370; c <= 0x3FF; ++c) s.insert(c);
  for (char32_t c = 0x400; c <= 0x4FF; ++c) s.insert(c);
  for (char32_t c = 0x2010; c <= 0x205E; ++c) s.insert(c);
  for (char32_t c = 0x20A0; c <= 0x20C0; ++c) s.insert(c);
  for (char32_t c = 0x2100; c <= 0x214F; ++c) s.insert(c);
  // Code points of those blocks that are unassigned or too new for the Latin font.
  for (char32_t c : {0x378, 0x379, 0x380, 0x381, 0x382, 0x383, 0x38B, 0x38D, 0x3A2, 0x20B6, 0x20B7, 0x20BB, 0x20BC,
                     0x20BE, 0x20BF, 0x20C0, 0x210A, 0x214A, 0x214C, 0x214D, 0x214F})
    s.erase(c);
  for (char32_t c = 0x2190; c <= 0x2199; ++c) s.insert(c);  // arrows
  for (char32_t c = 0x2500; c <= 0x257F; ++c) s.insert(c);  // box drawing
  for (char32_t c = 0x2580; c <= 0x2593; ++c) s.insert(c);  // blocks and shades
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122, 0x25A0,
                     0x25B2, 0x25B6, 0x25BA, 0x25BC, 0x25C0, 0x25C4, 0x25CF, 0x2713})
    s.insert(c);
  return s;
}

std::set<char32_t> CharactersOfStringSources(const std::vector<std::string>& paths) {
  std::set<char32_t> s;
  for (const std::string& path : paths) {
    std::u32string text = DecodeSourceText(ReadFileBytes(path));
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'u')) {
        char32_t v = 0;
        size_t j = i + 2;
        // Takes at most four hex digits; the < 128 test comes first because isxdigit is defined
        // just for small values. "\x00E9" gives 0xE9, with | 0x20 folding 'E' to 'e'.
        for (; j < text.size() && j < i + 6 && text[j] < 128 && std::isxdigit(static_cast<int>(text[j])); ++j)
          v = v * 16 + (text[j] <= '9' ? text[j] - '0' : (text[j] | 0x20) - 'a' + 10);
        if (j > i + 2 && v >= 0x20) s.insert(v);
        // Moves on by one character, so the escape's letter and digits are also inserted;
        // BaseCharacterSet already holds them.
        continue;
      }
      // Skips the byte-order mark and anything beyond the 16-bit code field of a glyph record.
      if (c >= 0x20 && c != 0x7F && c != 0xFEFF && c <= 0xFFFF) s.insert(c);
    }
  }
  return s;
}

bool IsEastAsian(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace velk::tools
