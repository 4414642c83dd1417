/*
 * Maps single UTF-16 units between cases by range checks and fixed offsets, without tables or
 * locale. The two directions mirror each other except for the final sigma, and share the helpers
 * for the paired letters.
 */
#include "platform/host/collation/case_mapping.h"

namespace host::collation {
namespace {

// Latin Extended-A pairs an upper-case letter with the lower-case one after it; in
// 0x0139-0x0148 and 0x0179-0x017E the upper-case letters sit on odd code points.
bool IsOddUpperRange(char16_t c) { return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E); }
// 0x0138 and 0x0149 fall between the ranges and map to themselves.
bool IsPairedLatinExtendedA(char16_t c) {
  return (c >= 0x0100 && c <= 0x0137) || IsOddUpperRange(c) || (c >= 0x014A && c <= 0x0177);
}
// Valid only for paired letters: 0x0139 is odd and upper case in its range, 0x0100 even and upper
// case in the others.
bool IsLatinExtendedAUpper(char16_t c) { return IsOddUpperRange(c) ? (c & 1) != 0 : (c & 1) == 0; }

}  // namespace

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0x00E0) return c;
  // 0x00F7 is the division sign, not a letter.
  if (c <= 0x00FE) return c == 0x00F7 ? c : static_cast<char16_t>(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  if (IsPairedLatinExtendedA(c)) return IsLatinExtendedAUpper(c) ? c : static_cast<char16_t>(c - 1);
  // Must precede the range below, which would give the unassigned 0x03A2.
  if (c == 0x03C2) return 0x03A3;  // final sigma
  if (c >= 0x03B1 && c <= 0x03C9) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  // 0x0451 becomes 0x0401.
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c < 0x00C0) return c;
  if (c <= 0x00DE) return c == 0x00D7 ? c : static_cast<char16_t>(c + 0x20);
  if (c == 0x0178) return 0x00FF;
  if (IsPairedLatinExtendedA(c)) return IsLatinExtendedAUpper(c) ? static_cast<char16_t>(c + 1) : c;
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace host::collation
