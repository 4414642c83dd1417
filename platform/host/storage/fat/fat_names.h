// FAT names: long-name validity, case-insensitive comparison, 8.3 names and the
// short-name checksum that ties long-name entries to their entry.
#pragma once
#include <cstdint>
#include <string>

namespace host::fat {

// A name a directory entry may carry: 1 to 255 characters, no control characters and none
// of " * / : < > ? \ |, not "." or "..".
bool IsValidLongName(const std::u16string& name);
// Trailing spaces and dots are not part of a FAT name.
std::u16string TrimName(const std::u16string& name);

char16_t FoldCase(char16_t c);
bool NamesEqual(const std::u16string& a, const std::u16string& b);

// The display form of an 8.3 entry name ("README.TXT", or "readme.txt" with the case flags).
std::u16string ShortNameToString(const char (&name)[11], uint8_t caseFlags);
// True when `name` is exactly representable as an 8.3 entry (each part in one case);
// fills the entry name and case flags.
bool ToExactShortName(const std::u16string& name, char (&shortName)[11], uint8_t& caseFlags);
// The "BASIS~N" short name for a long name, for tail number n (1..999999).
void NumberedShortName(const std::u16string& name, uint32_t n, char (&shortName)[11]);

uint8_t ShortNameChecksum(const char (&name)[11]);

}  // namespace host::fat
