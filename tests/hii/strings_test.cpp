/*
 * Checks string lookup, language queries, string creation and replacement, and parsing of string
 * packages against packages assembled byte by byte with a builder. Most tests start from a fixture
 * that loads one list with an English and a German package into a database, then read it back
 * through the returned handle. String ids are implied by block order, so changing a builder chain
 * shifts the expected ids of later strings. The refusal tests feed damaged packages to the
 * database or straight to the parser and check the status.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/hii/hii_strings.h"
#include "tests/hii/package_builder.h"

using namespace hii_test;
using namespace host::hii;

namespace {

// Two distinct list GUIDs: the fixture registers the first, and tests that load a further list
// into the same database use the second.
constexpr EFI_GUID kList = {0x12345678, 0x9abc, 0xdef0, {1, 1, 2, 3, 5, 8, 13, 21}};
constexpr EFI_GUID kOtherList = {0x87654321, 0xcba9, 0x0fed, {21, 13, 8, 5, 3, 2, 1, 1}};

struct Lookup {
  EFI_STATUS status;
  std::u16string text;
};

// Reads one string without asking for its font. The text is taken from the buffer only on success,
// because the buffer is uninitialised and would otherwise be read as garbage. The size passed in
// is in bytes, 256 here, not 128 characters.
Lookup Get(const HiiDatabase& db, EFI_HII_HANDLE handle, const char* language, EFI_STRING_ID id) {
  CHAR16 buffer[128];
  UINTN size = sizeof(buffer);
  const EFI_STATUS status = GetString(db, language, handle, id, buffer, &size, nullptr);
  return {status, status == EFI_SUCCESS ? std::u16string(buffer) : std::u16string()};
}

// Gives each test a fresh database holding both packages, so edits made by one test cannot reach
// another. The German ids jump far beyond the English ones, which lets tests tell per-language ids
// from list-wide ones.
class HiiStrings : public ::testing::Test {
 protected:
  // English: 1 "Language", 2 "Yes", skip 3..4, 5 "No", 6 = copy of 2, 7..8 from one block.
  // German: 1, skip 2..258 (SKIP2), 259 "Ja".
  void SetUp() override {
    const Bytes english = StringPackageBuilder("en-US", 1)
                              .Ucs2(u"English")
                              .Ucs2(u"Yes")
                              .Skip1(2)
                              .Ucs2(u"No")
                              .Duplicate(2)
                              .Strings({u"Seven", u"Eight"})
                              .End();
    // Id 1 is "Deutsch"; skipping 257 ids moves the next one from 2 to 259. That count does not
    // fit in one byte, hence the two-byte skip. The first language in the semicolon list is the
    // primary one, the other two are secondary.
    const Bytes german = StringPackageBuilder("de-DE;de-AT;de-CH", 1).Ucs2(u"Deutsch").Skip2(257).Ucs2(u"Ja").End();
    list = PackageList(kList, {english, german});
    // A fatal failure here makes the framework skip the test body, so tests can rely on a valid
    // handle.
    ASSERT_EQ(db.NewPackageList(AsList(list), nullptr, nullptr, &handle), EFI_SUCCESS);
  }
  Bytes list;
  HiiDatabase db;
  EFI_HII_HANDLE handle = nullptr;
};

TEST_F(HiiStrings, IdsFollowSkipAndDuplicateBlocksPerLanguage) {
  // Tells apart two kinds of miss: a skipped or unused id in a known language is not found, while
  // a language without a package is an invalid language. Tags match regardless of case ("EN-us"),
  // but a bare prefix such as "en" does not match.
  const struct {
    const char* language;
    EFI_STRING_ID id;
    EFI_STATUS status;
    std::u16string text;
  } cases[] = {
      {"en-US", 1, EFI_SUCCESS, u"English"}, {"en-US", 2, EFI_SUCCESS, u"Yes"},
      {"en-US", 3, EFI_NOT_FOUND, u""},      {"en-US", 4, EFI_NOT_FOUND, u""},
      {"en-US", 5, EFI_SUCCESS, u"No"},      {"en-US", 6, EFI_SUCCESS, u"Yes"},
      {"en-US", 7, EFI_SUCCESS, u"Seven"},   {"en-US", 8, EFI_SUCCESS, u"Eight"},
      {"en-US", 9, EFI_NOT_FOUND, u""},      {"EN-us", 5, EFI_SUCCESS, u"No"},
      {"de-DE", 1, EFI_SUCCESS, u"Deutsch"}, {"de-DE", 258, EFI_NOT_FOUND, u""},
      {"de-DE", 259, EFI_SUCCESS, u"Ja"},    {"de-DE", 2, EFI_NOT_FOUND, u""},
      {"fr-FR", 1, EFI_INVALID_LANGUAGE, u""}, {"en", 1, EFI_INVALID_LANGUAGE, u""},
  };
  for (const auto& c : cases) {
    const Lookup found = Get(db, handle, c.language, c.id);
    EXPECT_EQ(found.status, c.status) << c.language << " " << c.id;
    EXPECT_EQ(found.text, c.text) << c.language << " " << c.id;
  }
  EXPECT_EQ(Get(db, nullptr, "en-US", 1).status, EFI_NOT_FOUND);
}

TEST_F(HiiStrings, SizeRuleCountsBytesWithTerminator) {
  UINTN size = 0;
  // A null buffer is accepted as a size query while the given size is too small; the call then
  // stores the size needed.
  EXPECT_EQ(GetString(db, "en-US", handle, 2, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4 * sizeof(CHAR16));  // "Yes" and NUL
  CHAR16 small[3] = {u'#', u'#', u'#'};
  // The size is both input and output, so it must be set again before each call. Three characters
  // are 6 bytes, short of the 8 that "Yes" needs, and the buffer must stay untouched on failure.
  size = sizeof(small);
  EXPECT_EQ(GetString(db, "en-US", handle, 2, small, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(small[0], u'#');
  CHAR16 exact[4];
  size = sizeof(exact);
  EXPECT_EQ(GetString(db, "en-US", handle, 2, exact, &size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(exact), u"Yes");

  // With a sufficient size the null buffer is no longer a query but an error.
  size = 8;
  EXPECT_EQ(GetString(db, "en-US", handle, 2, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetString(db, nullptr, handle, 2, exact, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetString(db, "en-US", handle, 2, exact, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiStrings, LanguagesAndSecondaryLanguages) {
  char languages[64];
  UINTN size = 0;
  EXPECT_EQ(GetLanguages(db, handle, nullptr, &size), EFI_BUFFER_TOO_SMALL);
  // Only the primary language of each package is listed, in package order. The array size counts
  // the terminator: 11 characters plus one is 12 bytes.
  EXPECT_EQ(size, sizeof("en-US;de-DE"));
  size = sizeof(languages);
  EXPECT_EQ(GetLanguages(db, handle, languages, &size), EFI_SUCCESS);
  EXPECT_STREQ(languages, "en-US;de-DE");

  size = sizeof(languages);
  EXPECT_EQ(GetSecondaryLanguages(db, handle, "de-DE", languages, &size), EFI_SUCCESS);
  EXPECT_STREQ(languages, "de-AT;de-CH");
  size = sizeof(languages);
  // A language that exists but has no secondary ones yields success and an empty string; an
  // unknown language is an error.
  EXPECT_EQ(GetSecondaryLanguages(db, handle, "en-US", languages, &size), EFI_SUCCESS);
  EXPECT_STREQ(languages, "");
  EXPECT_EQ(GetSecondaryLanguages(db, handle, "fr-FR", languages, &size), EFI_INVALID_LANGUAGE);
  EXPECT_EQ(GetLanguages(db, nullptr, languages, &size), EFI_NOT_FOUND);
}

TEST_F(HiiStrings, EveryBlockTypeIsRead) {
  // Font and extension blocks take no string id, so the numbering runs 1 to 5 across the string
  // blocks alone. The strings that name font 3 resolve to the font block with that id.
  const Bytes package = StringPackageBuilder("en-US")
                            .Font(3, 19, EFI_HII_FONT_STYLE_BOLD, u"Sans")
                            .Ucs2Font(3, u"one")                      // 1
                            .StringsFont(3, {u"two", u"three"})       // 2, 3
                            .Scsu("four \xe9")                        // 4: Latin-1 through window 0
                            .Ext1(0x7E, {0xAA, 0xBB})                 // unknown extension: skipped
                            .Ext4(0x7F, {0xCC})
                            .Ucs2(u"five")                            // 5
                            .End();
  EFI_HII_HANDLE h = nullptr;
  // The list bytes are temporaries that die at the end of this statement, so the lookups below
  // depend on the database keeping its own copy.
  ASSERT_EQ(db.NewPackageList(AsList(PackageList(kOtherList, {package})), nullptr, nullptr, &h), EFI_SUCCESS);
  EXPECT_EQ(Get(db, h, "en-US", 1).text, u"one");
  EXPECT_EQ(Get(db, h, "en-US", 3).text, u"three");
  EXPECT_EQ(Get(db, h, "en-US", 4).text, u"four \u00e9");
  EXPECT_EQ(Get(db, h, "en-US", 5).text, u"five");

  CHAR16 buffer[16];
  UINTN size = sizeof(buffer);
  std::optional<FontDescription> font;
  ASSERT_EQ(GetString(db, "en-US", h, 2, buffer, &size, &font), EFI_SUCCESS);
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(*font, (FontDescription{19, EFI_HII_FONT_STYLE_BOLD, u"Sans"}));
  // The font still holds "Sans" from the previous call. String 5 has no font, so the lookup has to
  // clear the value rather than leave it alone.
  size = sizeof(buffer);
  ASSERT_EQ(GetString(db, "en-US", h, 5, buffer, &size, &font), EFI_SUCCESS);
  EXPECT_FALSE(font.has_value());
}

TEST_F(HiiStrings, BadStringPackagesAreRefused) {
  // Each row breaks one rule. For example, skipping 0xFFFF ids from 1 puts the next string at
  // 0x10000, which a 16-bit id cannot hold. A control tag in SCSU text is reported as unsupported,
  // unlike the structural errors.
  const struct {
    const char* what;
    Bytes package;
    EFI_STATUS status;
  } cases[] = {
      {"duplicate of a later id", StringPackageBuilder("en-US").Duplicate(5).End(), EFI_INVALID_PARAMETER},
      {"unknown block type", StringPackageBuilder("en-US").Raw({0x55}).End(), EFI_INVALID_PARAMETER},
      {"string without terminator", StringPackageBuilder("en-US").Raw({EFI_HII_SIBT_STRING_UCS2, 'a', 0}).Unterminated(),
       EFI_INVALID_PARAMETER},
      {"extension longer than the package", StringPackageBuilder("en-US").Raw({EFI_HII_SIBT_EXT1, 1, 40}).End(),
       EFI_INVALID_PARAMETER},
      {"ids past 0xFFFF", StringPackageBuilder("en-US").Skip2(0xFFFF).Ucs2(u"x").End(), EFI_INVALID_PARAMETER},
      {"SCSU with a window tag", StringPackageBuilder("en-US").Scsu("a\x12z").End(), EFI_UNSUPPORTED},
  };
  for (const auto& c : cases) {
    EFI_HII_HANDLE h = nullptr;
    EXPECT_EQ(db.NewPackageList(AsList(PackageList(kOtherList, {c.package})), nullptr, nullptr, &h), c.status)
        << c.what;
  }
}

// Every shortened copy of a good package (its length field saying so) is refused cleanly.
TEST_F(HiiStrings, TruncatedPackagesAreRefused) {
  const Bytes full = StringPackageBuilder("en-US", 1)
                         .Font(1, 19, 0, u"F")
                         .Ucs2Font(1, u"ab")
                         .Strings({u"c", u"d"})
                         .Skip2(3)
                         .Duplicate(1)
                         .Scsu("e")
                         .Ext1(0x7E, {1})
                         .End();
  StringPackage parsed;
  // The full package must parse first; otherwise the refusals below would prove nothing about
  // truncation.
  ASSERT_EQ(StringPackage::Parse(full, parsed), EFI_SUCCESS);
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + n);
    // The header takes 4 bytes, so shorter cuts have no room for one. For the rest the length is
    // rewritten to match the cut, so that a wrong length is not the reason for refusal and the
    // block checks are reached. Even losing just the last byte must fail.
    if (n >= 4) SetHeader(cut, EFI_HII_PACKAGE_STRINGS);
    EXPECT_NE(StringPackage::Parse(cut, parsed), EFI_SUCCESS) << n;
  }
}

TEST_F(HiiStrings, NewStringTakesTheNextIdOfTheWholeList) {
  EFI_STRING_ID id = 0;
  ASSERT_EQ(NewString(db, handle, &id, "en-US", nullptr, u"Added", nullptr), EFI_SUCCESS);
  // The id comes from the highest one in the whole list, not from English, whose own last id is 8.
  // This keeps one id meaning the same string in every language.
  EXPECT_EQ(id, 260);  // German already uses 259
  EXPECT_EQ(Get(db, handle, "en-US", 260).text, u"Added");
  EXPECT_EQ(Get(db, handle, "de-DE", 260).status, EFI_NOT_FOUND);
  // The id is reserved in German: SetString fills it in.
  ASSERT_EQ(SetString(db, handle, 260, "de-DE", u"Dazu", nullptr), EFI_SUCCESS);
  EXPECT_EQ(Get(db, handle, "de-DE", 260).text, u"Dazu");

  // A new language gets a package of its own with its name string.
  ASSERT_EQ(NewString(db, handle, &id, "fr-FR", u"Français", u"Bonjour", nullptr), EFI_SUCCESS);
  // Creating the language uses two ids: 261 for the string and 262 for the language name, which
  // the new package, last in the list, records.
  EXPECT_EQ(id, 261);
  EXPECT_EQ(Get(db, handle, "fr-FR", 261).text, u"Bonjour");
  EXPECT_EQ(Get(db, handle, "fr-FR", 262).text, u"Français");
  EXPECT_EQ(db.Find(handle)->StringPackages().back()->LanguageNameId(), 262);

  EXPECT_EQ(NewString(db, handle, nullptr, "en-US", nullptr, u"x", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NewString(db, nullptr, &id, "en-US", nullptr, u"x", nullptr), EFI_NOT_FOUND);
}

TEST_F(HiiStrings, ChangedPackagesSurviveExportAndReimport) {
  // The font name is a variable-length tail of the structure. "Serif" with its terminator takes 12
  // bytes, within the 16 added.
  EFI_FONT_INFO* font = static_cast<EFI_FONT_INFO*>(std::malloc(sizeof(EFI_FONT_INFO) + 16));
  font->FontStyle = EFI_HII_FONT_STYLE_ITALIC;
  font->FontSize = 16;
  std::memcpy(font->FontName, u"Serif", sizeof(u"Serif"));
  ASSERT_EQ(SetString(db, handle, 5, "en-US", u"Nope", font), EFI_SUCCESS);
  // Freed before the export, so the check of the font at the end also shows that the description
  // was copied.
  std::free(font);
  ASSERT_EQ(SetString(db, handle, 2, "en-US", u"Yep", nullptr), EFI_SUCCESS);
  EXPECT_EQ(SetString(db, handle, 300, "en-US", u"x", nullptr), EFI_NOT_FOUND);
  // Replacing a string in a language without a package reports not found, where a lookup reports
  // an invalid language.
  EXPECT_EQ(SetString(db, handle, 1, "fr-FR", u"x", nullptr), EFI_NOT_FOUND);

  UINTN size = 0;
  // The first call only obtains the size; the second fills a buffer of exactly that size.
  ASSERT_EQ(db.ExportPackageLists(handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  Bytes exported(size);
  ASSERT_EQ(db.ExportPackageLists(handle, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(exported.data())),
            EFI_SUCCESS);
  HiiDatabase other;
  EFI_HII_HANDLE copy = nullptr;
  ASSERT_EQ(other.NewPackageList(AsList(exported), nullptr, nullptr, &copy), EFI_SUCCESS);
  // String 6 was a duplicate of 2 and still reads "Yes" after 2 became "Yep": replacing a string
  // must not alter its duplicates. The skipped id 3 must also stay empty after the package is
  // rebuilt.
  const struct {
    const char* language;
    EFI_STRING_ID id;
    EFI_STATUS status;
    std::u16string text;
  } expected[] = {{"en-US", 2, EFI_SUCCESS, u"Yep"},  {"en-US", 3, EFI_NOT_FOUND, u""},
                  {"en-US", 5, EFI_SUCCESS, u"Nope"}, {"en-US", 6, EFI_SUCCESS, u"Yes"},
                  {"en-US", 8, EFI_SUCCESS, u"Eight"}, {"de-DE", 259, EFI_SUCCESS, u"Ja"}};
  for (const auto& e : expected) {
    const Lookup found = Get(other, copy, e.language, e.id);
    EXPECT_EQ(found.status, e.status) << e.id;
    EXPECT_EQ(found.text, e.text) << e.id;
  }
  std::optional<FontDescription> kept;
  CHAR16 buffer[16];
  size = sizeof(buffer);
  ASSERT_EQ(GetString(other, "en-US", copy, 5, buffer, &size, &kept), EFI_SUCCESS);
  EXPECT_EQ(kept, (FontDescription{16, EFI_HII_FONT_STYLE_ITALIC, u"Serif"}));
  // The unchanged German package is exported byte for byte.
  const Bytes german = StringPackageBuilder("de-DE;de-AT;de-CH", 1).Ucs2(u"Deutsch").Skip2(257).Ucs2(u"Ja").End();
  // The expected bytes come from the same builder calls as in the fixture, so the two chains must
  // be changed together.
  EXPECT_NE(std::search(exported.begin(), exported.end(), german.begin(), german.end()), exported.end());
}

}  // namespace
