/*
 * Turns HII packages into text by walking the bytes with an offset. DumpPackages cuts its input by
 * the length in each package header and hands a copy of each forms or string package to its own
 * dumper. DumpStringPackage then walks the blocks of one package in the same manner. Malformed
 * data ends the dump with an exception, so the caller gets the full text or none.
 */
#include "tools/ifrdump/package_text.h"

#include <stdexcept>
#include <string>

#include "tools/common/text_encoding.h"
#include "tools/ifrdump/ifr_text.h"
#include "uefi/hii_package.h"

namespace velk::tools {

namespace {

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("truncated at offset " + std::to_string(at));
  // Little-endian: 04 01 00 02 gives 0x02000104. The top byte is made unsigned first, because as a
  // promoted int a value of 0x80 or more would be shifted into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads a NUL-terminated UCS-2 string at `at`, moving past it.
std::string Ucs2(const std::vector<uint8_t>& b, size_t& at) {
  std::u32string text;
  for (;;) {
    if (at + 2 > b.size()) throw std::runtime_error("unterminated string");
    char16_t c = static_cast<char16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    if (c == 0) break;
    text.push_back(c);
  }
  return EncodeUtf8(text);
}

}  // namespace

std::string DumpStringPackage(const std::vector<uint8_t>& package) {
  uint32_t header = Word(package, 0);
  size_t length = EFI_HII_PACKAGE_LENGTH(header);
  if (EFI_HII_PACKAGE_TYPE(header) != EFI_HII_PACKAGE_STRINGS || length > package.size())
    throw std::runtime_error("not a string package");
  // Cut to the header's length, so the bounds checks below stop at the end of this package even
  // when the caller's data goes on.
  std::vector<uint8_t> p(package.begin(), package.begin() + length);
  std::string language;
  for (size_t i = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language); i < p.size() && p[i]; ++i) language += char(p[i]);
  std::string out = "STRINGS package " + language + ", " + std::to_string(length) + " bytes\n";
  size_t at = Word(p, 8);  // StringInfoOffset
  // String blocks carry no id; it follows from their position, and skip blocks leave gaps. A
  // string, a SKIP1 of 3 and another string get the ids 1 and 5.
  int id = 1;
  while (at < p.size()) {
    uint8_t type = p[at++];
    if (type == EFI_HII_SIBT_END) return out;
    if (type == EFI_HII_SIBT_STRING_UCS2) {
      out += "  " + std::to_string(id++) + ": " + Ucs2(p, at) + "\n";
    } else if (type == EFI_HII_SIBT_SKIP1 && at < p.size()) {
      id += p[at++];
    } else if (type == EFI_HII_SIBT_SKIP2 && at + 1 < p.size()) {
      id += p[at] | p[at + 1] << 8;
      at += 2;
    } else {
      // The size of any other block is not known here, so the walk cannot step over it. A skip
      // block whose count is cut off ends here too.
      throw std::runtime_error("string block type " + std::to_string(type) + " is not shown");
    }
  }
  throw std::runtime_error("string package without END block");
}

std::string DumpPackages(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  std::string out;
  // A package list starts with a GUID and its own length, which then equals the data's size.
  if (bytes.size() >= sizeof(EFI_HII_PACKAGE_LIST_HEADER) && Word(bytes, 16) == bytes.size()) {
    at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
    out += "package list, " + std::to_string(bytes.size()) + " bytes\n";
  }
  while (at < bytes.size()) {
    uint32_t header = Word(bytes, at);
    size_t length = EFI_HII_PACKAGE_LENGTH(header);
    // The length includes the 4-byte header. A length of 0 would otherwise keep the loop at the
    // same offset forever.
    if (length < 4 || at + length > bytes.size()) throw std::runtime_error("bad package length at " + std::to_string(at));
    std::vector<uint8_t> package(bytes.begin() + at, bytes.begin() + at + length);
    switch (EFI_HII_PACKAGE_TYPE(header)) {
      case EFI_HII_PACKAGE_FORMS: out += DumpFormsPackage(package); break;
      case EFI_HII_PACKAGE_STRINGS: out += DumpStringPackage(package); break;
      // An END package does not stop the walk; only the end of the data does.
      case EFI_HII_PACKAGE_END: out += "END package\n"; break;
      default: out += "package type " + std::to_string(EFI_HII_PACKAGE_TYPE(header)) + ", " + std::to_string(length) + " bytes\n";
    }
    at += length;
  }
  return out;
}

}  // namespace velk::tools
