#include <gtest/gtest.h>

#include <string>

#include "lib/ascii_string.h"
#include "lib/pool.h"
#include "lib/string_convert.h"
#include "lib/text_columns.h"
#include "lib/unicode_string.h"
#include "tests/lib/fake_firmware.h"

namespace {

TEST(Strings, LengthsAndComparisons) {
  EXPECT_EQ(StrLen(u"abc"), 3u);
  // Sizes are in bytes with the terminator: (3 + 1) * 2 = 8.
  EXPECT_EQ(StrSize(u"abc"), 8u);
  // The search for the terminator stops at the limit, so a longer string reports the limit itself.
  EXPECT_EQ(StrnLenS(u"abcdef", 4), 4u);
  EXPECT_EQ(StrnLenS(u"ab", 4), 2u);
  EXPECT_EQ(StrnSizeS(u"ab", 4), 6u);
  EXPECT_EQ(AsciiStrSize("abc"), 4u);
  EXPECT_LT(StrCmp(u"abc", u"abd"), 0);
  EXPECT_GT(StrCmp(u"abc", u"ab"), 0);
  EXPECT_EQ(StrnCmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(StriCmp(u"Setup", u"sETUP"), 0);
  // CHAR8 compares as unsigned bytes.
  EXPECT_GT(AsciiStrCmp("\xe9", "a"), 0);
  EXPECT_EQ(AsciiStriCmp("en-US", "EN-us"), 0);
  const CHAR16* path = u"\\efi\\boot\\bootx64.efi";
  // The match starts behind the five characters "\efi\". An empty pattern matches at the start,
  // and case matters, so "BOOT" is not found.
  EXPECT_EQ(StrStr(path, u"boot\\"), path + 5);
  EXPECT_EQ(StrStr(path, u""), path);
  EXPECT_EQ(StrStr(path, u"BOOT"), nullptr);
  const CHAR8* file = "recovery.mft";
  EXPECT_EQ(AsciiStrStr(file, ".mft"), file + 8);
}

TEST(Strings, BoundedCopyAndConcatenate) {
  CHAR16 buffer[6];
  // Five letters and the terminator fill the six characters exactly.
  EXPECT_EQ(StrCpyS(buffer, 6, u"hello"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"hello");
  // One character too long: refused, destination untouched.
  EXPECT_EQ(StrCpyS(buffer, 6, u"hello!"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::u16string(buffer), u"hello");
  EXPECT_EQ(StrCpyS(buffer, 0, u"a"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(StrCpyS(nullptr, 6, u"a"), EFI_INVALID_PARAMETER);
  // The source lies inside the destination; overlap has a status of its own.
  EXPECT_EQ(StrCpyS(buffer, 6, buffer + 1), EFI_ACCESS_DENIED);

  EXPECT_EQ(StrnCpyS(buffer, 6, u"abcdefgh", 3), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // Three characters and a terminator need room for four.
  EXPECT_EQ(StrnCpyS(buffer, 3, u"abcdefgh", 3), EFI_BUFFER_TOO_SMALL);

  // "abc" and "de" with the terminator take exactly six characters, so one more letter is refused.
  EXPECT_EQ(StrCatS(buffer, 6, u"de"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  EXPECT_EQ(StrCatS(buffer, 6, u"f"), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::u16string(buffer), u"abcde");
  // Appending nothing succeeds even when the destination is full.
  EXPECT_EQ(StrnCatS(buffer, 6, u"xyz", 0), EFI_SUCCESS);
  CHAR16 unterminated[3] = {u'a', u'b', u'c'};
  // The end of the existing text has to be found within the given size, so a destination without a
  // terminator is refused even for an empty source.
  EXPECT_EQ(StrCatS(unterminated, 3, u""), EFI_INVALID_PARAMETER);

  CHAR8 narrow[4];
  EXPECT_EQ(AsciiStrCpyS(narrow, 4, "abc"), EFI_SUCCESS);
  EXPECT_EQ(AsciiStrCatS(narrow, 4, "d"), EFI_BUFFER_TOO_SMALL);
  EXPECT_STREQ(narrow, "abc");
}

TEST(Strings, NumberParsing) {
  struct Row {
    const CHAR16* text;
    UINT64 decimal;
    UINT64 hex;
  };
  // Rows are parsed in both bases. Leading blanks are skipped and parsing stops at the first
  // character that does not fit, so "0x1F" is 0 in decimal. The hex prefix needs its leading zero,
  // which is why "x12" gives 0.
  const Row rows[] = {
      {u"123", 123, 0x123},     {u"  \t42abc", 42, 0x42abc}, {u"0x1F", 0, 0x1F},
      {u"007", 7, 7},           {u"", 0, 0},                 {u"x12", 0, 0},
      {u"ffff", 0, 0xffff},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StrDecimalToUint64(row.text), row.decimal);
    EXPECT_EQ(StrHexToUint64(row.text), row.hex);
  }
  UINT64 value = 0;
  CHAR16* end = nullptr;
  const CHAR16* text = u"42 rest";
  EXPECT_EQ(StrDecimalToUint64S(text, &end, &value), EFI_SUCCESS);
  // end points at the first character not consumed, here the space.
  EXPECT_EQ(end, text + 2);
  // This is 2^64, one more than fits. The value saturates at the maximum and the status tells it
  // apart from a real maximum.
  EXPECT_EQ(StrDecimalToUint64S(u"18446744073709551616", nullptr, &value), EFI_UNSUPPORTED);
  EXPECT_EQ(value, UINT64_MAX);
  EXPECT_EQ(StrHexToUint64S(u"0x10000000000000000", nullptr, &value), EFI_UNSUPPORTED);
  EXPECT_EQ(StrDecimalToUint64(u"18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(StrDecimalToUintnS(nullptr, nullptr, reinterpret_cast<UINTN*>(&value)), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AsciiStrHexToUintn("0xC3"), 0xC3u);
  EXPECT_EQ(AsciiStrDecimalToUintn("65535"), 65535u);
}

TEST(Strings, WidthConversions) {
  CHAR16 wide[8];
  EXPECT_EQ(AsciiStrToUnicodeStrS("Rekuvo", wide, 8), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(wide), u"Rekuvo");
  EXPECT_EQ(AsciiStrToUnicodeStrS("too long!", wide, 8), EFI_BUFFER_TOO_SMALL);
  UINTN count = 0;
  // Takes at most two characters from the source; count receives how many were converted.
  EXPECT_EQ(AsciiStrnToUnicodeStrS("abcdef", 2, wide, 8, &count), EFI_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(wide), u"ab");

  CHAR8 narrow[8] = "keep";
  EXPECT_EQ(UnicodeStrToAsciiStrS(u"\u00e9t\u00e9", narrow, 8), EFI_SUCCESS);  // Latin-1 fits
  EXPECT_STREQ(narrow, "\xe9t\xe9");
  // The first two letters would fit, yet they are not written either.
  EXPECT_EQ(UnicodeStrToAsciiStrS(u"ab\u4e16", narrow, 8), EFI_INVALID_PARAMETER);  // would be truncated
  EXPECT_STREQ(narrow, "\xe9t\xe9");

  fake::Firmware firmware;
  CHAR16* copy = AsciiStrToUnicodeStrAlloc("url");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"url");
  CHAR8* back = UnicodeStrToAsciiStrAlloc(copy);
  EXPECT_STREQ(back, "url");
  // A character that does not fit gives null, and the final count shows that no block is left
  // behind.
  EXPECT_EQ(UnicodeStrToAsciiStrAlloc(u"\u4e16"), nullptr);
  FreePool(copy);
  FreePool(back);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(TextColumns, WideCharactersCountTwoColumns) {
  struct Case {
    CHAR16 ch;
    UINT32 columns;
  } cases[] = {{u'a', 1}, {u'\u00E9', 1}, {u'\u0416', 1}, {u'\u2500', 1}, {u'\u3001', 2}, {u'\u3042', 2},
               {u'\u65E5', 2}, {u'\uAC00', 2}, {u'\uFF01', 2}, {u'\uFF61', 1}};
  for (const Case& c : cases) EXPECT_EQ(TextCharColumns(c.ch), c.columns) << static_cast<int>(c.ch);
  EXPECT_EQ(TextColumns(u"ab\u65E5\u672C\nxyz"), 6u) << "up to the line feed";
  EXPECT_EQ(TextCharsInColumns(u"a\u65E5\u672C", 4), 2u) << "the second ideograph would need columns 4 and 5";
}

TEST(TextColumns, CellLinesKeepWidePairsWhole) {
  CHAR16 line[8];
  for (CHAR16& c : line) c = u'.';
  // A wide character that does not fit before the limit is left out.
  EXPECT_EQ(TextPutCells(line, 0, 5, u"\u65E5\u672C\u65E5"), 4u);
  EXPECT_EQ(line[0], u'\u65E5');
  EXPECT_EQ(line[1], TEXT_WIDE_TAIL);
  EXPECT_EQ(line[4], u'.');
  EXPECT_EQ(TextPutCells(line, 5, 7, u"\u65E5"), 7u);
  CHAR16 text[9];
  TextCellsToString(text, line, 8);
  EXPECT_EQ(std::u16string(text), u"\u65E5\u672C.\u65E5.");
  // Writing over half a pair, blanking a range that cuts one, and copying a cut range.
  EXPECT_EQ(TextPutCell(line, 1, 8, u'x'), 1u);
  EXPECT_EQ(line[0], u' ');
  TextBlankCells(line, 0, 3, 8);
  EXPECT_EQ(line[3], u' ') << "the tail of the ideograph at column 2";
  EXPECT_EQ(TextPutCells(line, 0, 8, u"\u65E5\u672C\u65E5\u672C"), 8u);
  CHAR16 copy[3];
  TextCopyCells(copy, line + 1, 3);
  EXPECT_EQ(copy[0], u' ') << "a tail without its glyph";
  EXPECT_EQ(copy[1], u'\u672C');
  EXPECT_EQ(copy[2], TEXT_WIDE_TAIL);
  TextCopyCells(copy, line, 3);
  EXPECT_EQ(copy[2], u' ') << "a glyph without its tail";
}

}  // namespace
