/*
 * Converts between ordinary names and the 11-byte, space-padded form of a directory entry, and
 * compares names without regard to case. FoldCase is the shared base: comparison, exact 8.3
 * conversion and numbered names go through it, so they agree on which letters are equal.
 * ToExactShortName reports whether a name fits 8.3 as it is, while NumberedShortName forces a name
 * into shape with a number the caller picks and does not check for duplicates.
 */
#include "platform/host/storage/fat/fat_names.h"

#include <cstring>
#include <string>

#include "platform/host/storage/fat/fat_layout.h"

namespace host::fat {
namespace {

bool IsShortNameChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  return std::u16string_view(u"!#$%&'()-@^_`{}~").find(c) != std::u16string_view::npos;
}

bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Fills `field` (8 or 3 chars) from `part`; false when a character does not fit 8.3 or the
// part mixes cases. `lower` tells whether it was all lower case.
bool FillExactPart(const std::u16string& part, char* field, size_t width, bool& lower) {
  if (part.size() > width) return false;
  bool anyLower = false, anyUpper = false;
  for (size_t i = 0; i < part.size(); ++i) {
    const char16_t c = part[i];
    anyLower |= IsLower(c);
    anyUpper |= IsUpper(c);
    // Folding comes before the check because IsShortNameChar knows only capitals; characters
    // outside ASCII fail there, so the narrowing to char loses nothing.
    const char16_t upper = FoldCase(c);
    if (!IsShortNameChar(upper)) return false;
    field[i] = char(upper);
  }
  lower = anyLower;
  // One case flag covers the whole part, so "Readme" has no exact form while "README" and "readme"
  // do.
  return !(anyLower && anyUpper);
}

}  // namespace

std::u16string TrimName(const std::u16string& name) {
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == u' ' || name[end - 1] == u'.')) --end;
  // The two dot names consist of trimmed characters only and would otherwise come out empty, as
  // "..." does.
  if (name == u"." || name == u"..") return name;
  return name.substr(0, end);
}

bool IsValidLongName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxLongName || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) return false;
  return true;
}

char16_t FoldCase(char16_t c) {
  if (IsLower(c)) return char16_t(c - 0x20);
  // Latin-1 letters: 0xE9 becomes 0xC9. 0xF7 is the division sign, and 0xFF is left out because
  // its capital does not lie 0x20 below it.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  return c;
}

bool NamesEqual(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::u16string ShortNameToString(const char (&name)[11], uint8_t caseFlags) {
  auto part = [&](size_t from, size_t width, bool lower) {
    std::u16string s;
    for (size_t i = from; i < from + width; ++i) {
      char16_t c = char16_t(uint8_t(name[i]));
      if (i == 0 && c == 0x05) c = 0xE5;  // a leading 0xE5 byte is stored as 0x05
      if (lower && IsUpper(c)) c = char16_t(c + 0x20);
      s += c;
    }
    while (!s.empty() && s.back() == u' ') s.pop_back();
    return s;
  };
  std::u16string result = part(0, 8, caseFlags & kCaseLowerBase);
  std::u16string extension = part(8, 3, caseFlags & kCaseLowerExtension);
  // The dot is not stored in the entry, so it reappears only when there is an extension.
  if (!extension.empty()) result += u"." + extension;
  return result;
}

bool ToExactShortName(const std::u16string& name, char (&shortName)[11], uint8_t& caseFlags) {
  std::memset(shortName, ' ', 11);
  caseFlags = 0;
  const size_t dot = name.find(u'.');
  if (dot == 0 || (dot != std::u16string::npos && name.find(u'.', dot + 1) != std::u16string::npos)) return false;
  const std::u16string base = name.substr(0, dot);
  const std::u16string extension = dot == std::u16string::npos ? u"" : name.substr(dot + 1);
  bool lowerBase = false, lowerExtension = false;
  if (base.empty() || !FillExactPart(base, shortName, 8, lowerBase) ||
      !FillExactPart(extension, shortName + 8, 3, lowerExtension))
    return false;
  // "README." would read back without its dot, so it is not an exact match.
  if (dot != std::u16string::npos && extension.empty()) return false;
  if (lowerBase) caseFlags |= kCaseLowerBase;
  if (lowerExtension) caseFlags |= kCaseLowerExtension;
  if (uint8_t(shortName[0]) == kDeletedEntry) shortName[0] = 0x05;
  return true;
}

void NumberedShortName(const std::u16string& name, uint32_t n, char (&shortName)[11]) {
  std::memset(shortName, ' ', 11);
  const size_t dot = name.rfind(u'.');
  auto squeeze = [](const std::u16string& part) {
    std::string out;
    for (char16_t c : part) {
      if (c == u' ' || c == u'.') continue;
      const char16_t upper = FoldCase(c);
      out += IsShortNameChar(upper) ? char(upper) : '_';
    }
    return out;
  };
  // A name whose only dot comes first has no base before it, so the whole name serves: ".profile"
  // with n = 1 becomes "PROFIL~1".
  std::string base = squeeze(name.substr(0, dot == 0 ? name.size() : dot));
  const std::string extension = dot == std::u16string::npos || dot == 0 ? "" : squeeze(name.substr(dot + 1));
  const std::string tail = "~" + std::to_string(n);
  if (base.empty()) base = "_";
  // The tail takes its room from the base: n = 12 leaves five characters, so "longfilename"
  // becomes "LONGF~12". Six digits still leave one.
  base = base.substr(0, 8 - tail.size()) + tail;
  std::memcpy(shortName, base.data(), base.size());
  std::memcpy(shortName + 8, extension.data(), std::min<size_t>(3, extension.size()));
}

uint8_t ShortNameChecksum(const char (&name)[11]) {
  uint8_t sum = 0;
  // Rotates the sum right by one bit, then adds the byte modulo 256: 0x41 followed by a space
  // gives 0xA0 + 0x20 = 0xC0.
  for (char c : name) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(c));
  return sum;
}

}  // namespace host::fat
