#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/pool.h"
#include "lib/print.h"
#include "tests/lib/fake_firmware.h"

namespace {

constexpr EFI_GUID kGuid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

// kGuid one byte past an aligned address, as GUIDs sit inside device-path nodes.
const void* UnalignedGuid() {
  alignas(8) static UINT8 bytes[1 + sizeof(EFI_GUID)];
  std::memcpy(bytes + 1, &kGuid, sizeof(kGuid));
  return bytes + 1;
}

// The arguments go on to a variadic call, where nothing converts them to what the format expects.
// A 64-bit specifier such as %lx therefore needs a 64-bit argument. Results longer than 127
// characters would come back cut.
template <typename... Args> std::string Ascii(const char* format, Args... args) {
  char buffer[128];
  AsciiSPrint(buffer, sizeof(buffer), format, args...);
  return buffer;
}

template <typename... Args> std::u16string Unicode(const char16_t* format, Args... args) {
  // The size passed below is in bytes, so these 128 characters count as 256.
  char16_t buffer[128];
  UnicodeSPrint(buffer, sizeof(buffer), format, args...);
  return buffer;
}

struct Case {
  // Only a label for the failure message. Some rows add a note to it, and the format really used
  // is the one inside the Ascii call.
  const char* format;
  std::string actual;
  std::string expected;
};

TEST(Print, FormatsEverySpecifier) {
  const Case cases[] = {
      {"%d", Ascii("%d", -42), "-42"},
      {"%5d", Ascii("%5d", -42), "  -42"},
      {"%05d", Ascii("%05d", -42), "-0042"},
      {"%-5d|", Ascii("%-5d|", 42), "42   |"},
      {"%+d", Ascii("%+d", 7), "+7"},
      {"%u", Ascii("%u", -1), "4294967295"},
      {"%,d", Ascii("%,d", 1234567), "1,234,567"},
      {"%ld", Ascii("%ld", INT64_MIN), "-9223372036854775808"},
      {"%x is upper case", Ascii("%x", 255), "FF"},
      {"%x of -1", Ascii("%x", -1), "FFFFFFFF"},
      {"%X", Ascii("%X", 255), "FF"},
      {"%02x", Ascii("%02x", 5), "05"},
      {"%4x", Ascii("%4x", 0xab), "  AB"},
      {"%4X pads with zeros", Ascii("%4X", 0xab), "00AB"},
      {"%02X%02X", Ascii("%02X%02X", 0x1, 0x2F), "012F"},
      {"%08x", Ascii("Error 0x%08x", 0xC3000005u), "Error 0xC3000005"},
      {"%lx", Ascii("%lx", 0x123456789abull), "123456789AB"},
      {"%08lx", Ascii("%08lx", 0xC3ull), "000000C3"},
      {"%Lx", Ascii("%Lx", UINT64_MAX), "FFFFFFFFFFFFFFFF"},
      {"%016LX", Ascii("%016LX", 0x1234ull), "0000000000001234"},
      {"%*d", Ascii("%*d", 4, 7), "   7"},
      {"%c", Ascii("%c", 'A'), "A"},
      {"%a", Ascii("%a", "ascii"), "ascii"},
      {"%-10a|", Ascii("%-10a|", "ab"), "ab        |"},
      {"%10a", Ascii("%10a", "ab"), "        ab"},
      {"%.3a", Ascii("%.3a", "abcdef"), "abc"},
      {"%a NULL", Ascii("%a", static_cast<const char*>(nullptr)), "<null string>"},
      {"%s is CHAR16", Ascii("%s", u"wide"), "wide"},
      {"%g", Ascii("%g", &kGuid), "01234567-89AB-CDEF-0123-456789ABCDEF"},
      {"%g unaligned", Ascii("%g", UnalignedGuid()), "01234567-89AB-CDEF-0123-456789ABCDEF"},
      {"%r success", Ascii("%r", EFI_SUCCESS), "Success"},
      {"%r not found", Ascii("%r", EFI_NOT_FOUND), "Not Found"},
      {"%r invalid", Ascii("%r", EFI_INVALID_PARAMETER), "Invalid Parameter"},
      {"%r too small", Ascii("%r", EFI_BUFFER_TOO_SMALL), "Buffer Too Small"},
      {"%r warning", Ascii("%r", EFI_WARN_STALE_DATA), "Warning Stale Data"},
      {"%r unknown", Ascii("%r", EncodeError(100)), "8000000000000064"},
      {"%r own code", Ascii("%r", 0xC300000000000012ull), "C300000000000012"},
      {"%%", Ascii("100%%"), "100%"},
      {"unknown %q", Ascii("a%qb"), "a%qb"},
      {"trailing %", Ascii("ab%"), "ab%"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.format;
}

TEST(Print, UnicodeOutputKeepsWideCharacters) {
  EXPECT_EQ(Unicode(u"%s", u"h\u00e9llo \u4e16"), u"h\u00e9llo \u4e16");
  EXPECT_EQ(Unicode(u"%-6s|%c", u"ab", u'\u00e9'), u"ab    |\u00e9");
  EXPECT_EQ(Unicode(u"%a=%d", "n", 3), u"n=3");
  EXPECT_EQ(Unicode(u"%02d:%02d:%02d", 1, 2, 3), u"01:02:03");
  char16_t buffer[16];
  // Here the format is CHAR8 while the output is CHAR16, and the size is still in bytes.
  UnicodeSPrintAsciiFormat(buffer, sizeof(buffer), "Boot%04X", 0x1F);
  EXPECT_EQ(std::u16string(buffer), u"Boot001F");
  // CHAR16 text that CHAR8 output cannot hold becomes '?'.
  EXPECT_EQ(Ascii("%s", u"a\u4e16b"), "a?b");
}

TEST(Print, TruncatesToTheBufferAndTerminates) {
  char16_t wide[8];
  // The return value counts the characters stored, without the terminator. Unlike snprintf it does
  // not tell how long the full text would have been.
  EXPECT_EQ(UnicodeSPrint(wide, 6, u"abcdef"), 2u);  // 6 bytes: two characters and the terminator
  EXPECT_EQ(std::u16string(wide), u"ab");
  // 7 bytes round down to three CHAR16, which leaves room for two digits and the terminator.
  EXPECT_EQ(UnicodeSPrint(wide, 7, u"%d", 12345), 2u);  // an odd byte is not a character
  EXPECT_EQ(std::u16string(wide), u"12");

  // Filled with 'x' so that a missing terminator would be noticed.
  char narrow[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(AsciiSPrint(narrow, sizeof(narrow), "%a", "abcdef"), 3u);
  EXPECT_STREQ(narrow, "abc");
  narrow[0] = 'x';
  // With size 0 nothing may be written, not even a terminator; with size 1, below, the terminator
  // is all that fits.
  EXPECT_EQ(AsciiSPrint(narrow, 0, "abc"), 0u);
  EXPECT_EQ(narrow[0], 'x');
  EXPECT_EQ(AsciiSPrint(narrow, 1, "abc"), 0u);
  EXPECT_EQ(narrow[0], '\0');
}

// Returns the length of a formatted text without a buffer.
UINTN Length(const CHAR16* format, ...) {
  va_list args;
  va_start(args, format);
  const UINTN n = SPrintLength(format, args);
  va_end(args);
  return n;
}

TEST(Print, LengthAndCatSPrint) {
  // Three letters, the dash and eight digits make 12; the terminator is not counted.
  EXPECT_EQ(Length(u"%s-%08x", u"abc", 1), 12u);
  fake::Firmware firmware;
  // The result is a new pool string that the caller frees. The first argument is a prefix, and
  // null stands for an empty one.
  CHAR16* text = CatSPrint(u"Boot", u"%04X", 0x1A);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Boot001A");
  CHAR16* alone = CatSPrint(nullptr, u"%g", &kGuid);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(std::u16string(alone), u"01234567-89AB-CDEF-0123-456789ABCDEF");
  FreePool(text);
  FreePool(alone);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
  firmware.FailAllocations(true);
  EXPECT_EQ(CatSPrint(u"a", u"b"), nullptr);
}

TEST(Print, ValueToString) {
  struct Row {
    UINTN flags;
    INT64 value;
    UINTN width;
    const char* expected;
  };
  // The sign counts towards the width, so -42 at width 5 is "-0042". Left justification wins over
  // zero padding. Hex shows the 64-bit pattern, so -1 becomes sixteen F digits.
  const Row rows[] = {
      {0, -1234, 0, "-1234"},
      {0, 42, 5, "   42"},
      {PREFIX_ZERO, 42, 5, "00042"},
      {PREFIX_ZERO, -42, 5, "-0042"},
      {LEFT_JUSTIFY, 42, 5, "42   "},
      {LEFT_JUSTIFY | PREFIX_ZERO, 42, 5, "42   "},
      {COMMA_TYPE, 1234567, 0, "1,234,567"},
      {RADIX_HEX, 0xBEEF, 0, "BEEF"},
      {RADIX_HEX | PREFIX_ZERO, 0xB, 2, "0B"},
      {RADIX_HEX, -1, 0, "FFFFFFFFFFFFFFFF"},
  };
  for (const Row& row : rows) {
    char buffer[40];
    ASSERT_EQ(AsciiValueToStringS(buffer, sizeof(buffer), row.flags, row.value, row.width), EFI_SUCCESS);
    EXPECT_STREQ(buffer, row.expected);
  }
  char16_t wide[8];
  EXPECT_EQ(UnicodeValueToStringS(wide, sizeof(wide), PREFIX_ZERO | RADIX_HEX, 0x3F, 4), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(wide), u"003F");
  // The size is in bytes here too: 8 bytes hold four CHAR16, while 12345 needs five and a
  // terminator. The text is refused, not cut as in the SPrint functions.
  EXPECT_EQ(UnicodeValueToStringS(wide, 8, 0, 12345, 0), EFI_BUFFER_TOO_SMALL);  // room for 3 characters
  // Digit grouping cannot be combined with hex. The next two calls are refused for a flag value
  // that is not accepted and for a width that is too large.
  EXPECT_EQ(UnicodeValueToStringS(wide, sizeof(wide), COMMA_TYPE | RADIX_HEX, 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UnicodeValueToStringS(wide, sizeof(wide), 0x2, 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UnicodeValueToStringS(wide, sizeof(wide), 0, 1, 38), EFI_INVALID_PARAMETER);
}

}  // namespace
