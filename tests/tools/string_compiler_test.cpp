// String compiler: ids, string blocks with SKIP, language names, and source errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/byte_buffer.h"
#include "tools/common/source_error.h"
#include "tools/common/text_encoding.h"
#include "tools/unic/string_package.h"
#include "uefi/hii_package.h"

using namespace velk::tools;

namespace {



// The ids exist only after AssignIds, so the helper calls it before handing the table out. The
// data file gives English, German and Japanese texts for three strings; German lacks one of them
// and Japanese lacks two.
UniTable ThreeLanguages() {
  UniTable table;
  table.ParseFile(VELK_TOOLS_TEST_DATA "/three_languages.uni");
  table.AssignIds();
  return table;
}

// Hand-assembled string package: header for `code`, then the given block bytes.
std::vector<uint8_t> Package(const std::string& code, const std::vector<uint8_t>& blocks) {
  // Builds the expected bytes without the string compiler's own package code, so a layout mistake
  // there cannot cancel itself out. Only ByteBuffer is shared with it.
  ByteBuffer b;
  // 46 is the fixed part: 4 bytes of package header, two 4-byte offsets, sixteen 2-byte window
  // characters and the 2-byte id of the language name. The + 1 is the NUL after the code, so
  // "en-US" gives 52.
  uint32_t hdr = 46 + code.size() + 1;
  // The first word holds the total length in its low 24 bits and the package type, 4 for strings,
  // in the top byte.
  b.u32((hdr + blocks.size()) | 0x04000000u);
  b.u32(hdr);
  b.u32(hdr);
  for (int i = 0; i < 16; ++i) b.u16(0);
  // The language's own name is string 1, which is why the block lists below begin with it.
  b.u16(1);
  b.ascii(code);
  b.append(blocks);
  return b.bytes();
}

// A block carries no id of its own: its position after the earlier blocks and SKIPs decides it, so
// the order in which blocks are joined matters.
std::vector<uint8_t> Ucs2Block(std::u16string text) {
  ByteBuffer b;
  b.u8(EFI_HII_SIBT_STRING_UCS2);
  b.ucs2(text);
  return b.bytes();
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

// Id 1 belongs to the language name, so the unpinned strings take 2 and 3, while the pinned one
// keeps 0x10, which the header prints in decimal as 16.
TEST(StringCompiler, AssignsIdsInOrderAroundPinnedOnes) {
  UniTable table = ThreeLanguages();
  ASSERT_EQ(table.strings().size(), 3u);
  EXPECT_EQ(table.ids(), (std::vector<int>{2, 3, 0x10}));
  EXPECT_EQ(UntranslatedCount(table, "en-US"), 0);
  EXPECT_EQ(UntranslatedCount(table, "de-DE"), 1);
  EXPECT_EQ(UntranslatedCount(table, "ja-JA"), 2);
  std::string header = StringIdHeader(table, "three_languages.uni");
  EXPECT_NE(header.find("constexpr EFI_STRING_ID STR_PINNED = 16;"), std::string::npos);
  EXPECT_NE(header.find("constexpr EFI_STRING_ID STR_LANGUAGE_NAME = 1;"), std::string::npos);
}

TEST(StringCompiler, PackagesMatchHandAssembledBytes) {
  UniTable table = ThreeLanguages();
  // The next id after the third text is 4 and the pinned string is 16, so 16 - 4 = 12 ids are
  // skipped.
  const std::vector<uint8_t> skip12 = {EFI_HII_SIBT_SKIP1, 12};  // ids 4..15 are unused
  const std::vector<uint8_t> end = {EFI_HII_SIBT_END};
  std::vector<uint8_t> en = Package("en-US", Concat({Ucs2Block(u"English"), Ucs2Block(u"Setup"),
                                                     Ucs2Block(u"Tab\tQuote\" \u00E9"), skip12,
                                                     Ucs2Block(u"Pinned"), end}));
  // German has no text for id 3, so its gap starts one id earlier than the English one: ids 3 to
  // 15 make 13.
  std::vector<uint8_t> de = Package("de-DE", Concat({Ucs2Block(u"Deutsch"), Ucs2Block(u"Einrichtung"),
                                                     {EFI_HII_SIBT_SKIP1, 13}, Ucs2Block(u"Fest"), end}));
  // Strings missing at the end need no SKIP: END ends the package.
  std::vector<uint8_t> ja = Package("ja-JA", Concat({Ucs2Block(u"日本語"), Ucs2Block(u"設定"), end}));
  EXPECT_EQ(BuildStringPackage(table, table.languages()[0]), en);
  EXPECT_EQ(BuildStringPackage(table, table.languages()[1]), de);
  EXPECT_EQ(BuildStringPackage(table, table.languages()[2]), ja);
  // The packages follow one another in the order of the table's languages, with nothing between
  // them.
  EXPECT_EQ(BuildStringPackages(table), Concat({en, de, ja}));
}

// A gap of 298 ids does not fit the one-byte count of SKIP1, so the two-byte form has to be
// chosen. The offset adds 46 + 6 for the header with "en-US" and 1 + 16 for the block of "English"
// with its NUL, which puts the SKIP at byte 69.
TEST(StringCompiler, LongGapsUseSkip2) {
  UniTable table;
  table.Parse("gap.uni", DecodeSourceText("#langdef en-US \"English\"\n#string STR_A #id 300 #language en-US \"A\""));
  table.AssignIds();
  std::vector<uint8_t> pkg = BuildStringPackage(table, table.languages()[0]);
  // After the name block: SKIP2 over ids 2..299.
  size_t at = 46 + 6 + 1 + 2 * 8;
  ASSERT_GT(pkg.size(), at + 3);
  EXPECT_EQ(pkg[at], EFI_HII_SIBT_SKIP2);
  // The count is little-endian, and 300 - 2 = 298 because id 1 is already used by the name.
  EXPECT_EQ(pkg[at + 1] | pkg[at + 2] << 8, 298);
}

TEST(StringCompiler, SourceErrorsNameFileAndLine) {
  struct Case {
    const char* source;
    int line;
    const char* message;
  } cases[] = {
      {"#langdef en-US \"E\"\n#string STR_A #language fr-FR \"x\"", 2, "language fr-FR has no #langdef"},
      {"#langdef en-US \"E\"\n\n#string STR_A #language en-US \"open", 3, "unterminated string"},
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"\\q\"", 2, "unknown escape"},
      {"#langdef en-US \"E\"\n#string BAD #language en-US \"x\"", 2, "must start with STR_"},
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"a\" #language en-US \"b\"", 2, "two en-US texts"},
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"\U0001F600\"", 2, "outside UCS-2"},
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"a\\0b\"", 2, "NUL character inside a string"},
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"a\\x0\"", 2, "NUL character inside a string"},
      {"#langdef en-US \"E\"\n\n#string STR_A #language en-US \"\\u0000\"", 3, "NUL character inside a string"},
      {"#langdef en-US \"E\\0\"", 1, "NUL character inside a string"},
      {"#langdef en-US \"E\"\n#strung STR_A", 2, "unknown directive #strung"},
      {"#langdef en-US \"E\"\n#string STR_A #id 1 #language en-US \"a\"", 2, "id 1 is reserved"},
      {"#langdef en-US \"E\"\n#string STR_A #id 7\n#string STR_B #id 7", 3, "already pinned by STR_A"},
      // A duplicate is reported on its own line, not on the line after it.
      {"#langdef en-US \"E\"\n#string STR_A #language en-US \"a\"\n#string STR_A #language en-US \"b\"\n"
       "#string STR_B #language en-US \"c\"",
       3, "STR_A has two en-US texts"},
      {"#langdef en-US STR_NAME\n#string STR_A #language en-US \"a\"", 1, "named by STR_NAME, which has no en-US text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    UniTable table;
    try {
      table.Parse("bad.uni", DecodeSourceText(c.source));
      table.AssignIds();
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.file(), "bad.uni");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}
