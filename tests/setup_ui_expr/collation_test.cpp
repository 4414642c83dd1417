// The host's EFI_UNICODE_COLLATION_PROTOCOL, reached the way a driver reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/collation/unicode_collation.h"
#include "platform/host/platform.h"

namespace {

// Installs the collation protocol on a host platform of its own for each test, looks it up through
// LocateProtocol and calls it through its function pointers. Match and Compare wrap the two
// comparing calls; the conversion tests call the protocol directly because they inspect the
// buffers it writes.
class CollationTest : public ::testing::Test {
 protected:
  CollationTest() {
    host::InstallUnicodeCollation(platform_);
    VOID* interface = nullptr;
    // An EXPECT, since gtest's ASSERT macros cannot be used in a constructor; after a failed
    // lookup the pattern test stops at its own null check.
    EXPECT_EQ(platform_.BootServices()->LocateProtocol(const_cast<EFI_GUID*>(&EFI_UNICODE_COLLATION_PROTOCOL2_GUID),
                                                       nullptr, &interface),
              EFI_SUCCESS);
    collation_ = static_cast<EFI_UNICODE_COLLATION_PROTOCOL*>(interface);
  }
  // Taken by value because the protocol wants writable CHAR16 pointers, which data() gives on a
  // local copy.
  bool Match(std::u16string string, std::u16string pattern) {
    return collation_->MetaiMatch(collation_, string.data(), pattern.data());
  }
  INTN Compare(std::u16string a, std::u16string b) { return collation_->StriColl(collation_, a.data(), b.data()); }

  host::Platform platform_;
  EFI_UNICODE_COLLATION_PROTOCOL* collation_ = nullptr;
};

TEST_F(CollationTest, MetaiMatchPatterns) {
  ASSERT_NE(collation_, nullptr);
  EXPECT_STREQ(collation_->SupportedLanguages, "en");
  struct Case {
    const char16_t* string;
    const char16_t* pattern;
    bool matches;
  };
  // For "abcbc" against "a*bc" the star must first try to take nothing, then give up the early
  // "bc" and take it too. The long run of a's has no c, so a matcher that retries every star would
  // take exponential time to say no.
  const Case cases[] = {
      {u"Hello", u"hELLO", true},
      {u"Hello", u"Hell", false},
      {u"Hell", u"Hello", false},
      {u"Hello", u"h*", true},
      {u"Hello", u"*LO", true},
      {u"Hello", u"*", true},
      {u"", u"*", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"", u"?", false},
      {u"Hello", u"h?llo", true},
      {u"Hello", u"h?lo", false},
      {u"Hello", u"[gh]ello", true},
      {u"Hello", u"[a-g]ello", false},
      {u"hello", u"[A-H]ELLO", true},  // ranges ignore case too
      {u"b", u"[a-c]", true},
      {u"-", u"[+-]", true},  // a '-' before ']' is a member
      {u"d", u"[a-c]", false},
      {u"x", u"[]", false},
      {u"[", u"[", false},  // an unterminated set matches nothing
      {u"abcbc", u"a*bc", true},
      {u"abcd", u"a*bc", false},
      {u"abc", u"a*b*c*", true},
      {u"SETUP.EFI", u"*.efi", true},
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*c", false},
      {u"\u00C9cole", u"\u00E9COLE", true},                // Latin-1
      {u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", true},  // Latin Extended-A
      {u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\u043F\u0440\u0438*", true},  // Cyrillic
      {u"\u03A9", u"\u03C9", true},                         // Greek
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Match(c.string, c.pattern), c.matches)
        << std::string(c.string, c.string + std::char_traits<char16_t>::length(c.string)) << " ~ "
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
  }
  // A null string is no match, although "*" accepts the empty string.
  EXPECT_FALSE(collation_->MetaiMatch(collation_, nullptr, const_cast<CHAR16*>(u"*")));
}

TEST_F(CollationTest, StriCollOrdersIgnoringCase) {
  EXPECT_EQ(Compare(u"Setup", u"sETUP"), 0);
  // By raw code 'a' (0x61) comes after 'B' (0x42), so this order needs case folding.
  EXPECT_LT(Compare(u"apple", u"Banana"), 0);
  EXPECT_GT(Compare(u"abc", u"AB"), 0);
  EXPECT_LT(Compare(u"ab", u"ABC"), 0);
  EXPECT_EQ(Compare(u"\u0416", u"\u0436"), 0);
}

TEST_F(CollationTest, StrLwrAndStrUprConvertInPlace) {
  std::u16string text = u"Hello W\u00F6rld \u03A9 \u0141\u00F3d\u017A \u0416\u0401 \u00DF 42";
  collation_->StrUpr(collation_, text.data());
  // The sharp s stays, having no single-unit capital in common use, so the text keeps its length.
  EXPECT_EQ(text, u"HELLO W\u00D6RLD \u03A9 \u0141\u00D3D\u0179 \u0416\u0401 \u00DF 42");
  collation_->StrLwr(collation_, text.data());
  EXPECT_EQ(text, u"hello w\u00F6rld \u03C9 \u0142\u00F3d\u017A \u0436\u0451 \u00DF 42");
}

TEST_F(CollationTest, FatNameConversion) {
  std::u16string name = u"boot*x64.efi";
  CHAR8 fat[13] = {};
  // TRUE reports that a character was replaced, here '*' by '_'. The twelve characters fill the
  // size passed, and the thirteenth byte stays zero as terminator.
  EXPECT_TRUE(collation_->StrToFat(collation_, name.data(), sizeof(fat) - 1, fat));
  EXPECT_STREQ(fat, "BOOT_X64.EFI");
  std::u16string clean = u"Readme.txt";
  // FALSE means nothing was replaced, not that the conversion failed. The buffer still holds the
  // longer first name, so the call must also end the new one.
  EXPECT_FALSE(collation_->StrToFat(collation_, clean.data(), sizeof(fat) - 1, fat));
  EXPECT_STREQ(fat, "README.TXT");

  CHAR8 raw[] = "KERNEL  BIN";
  CHAR16 text[16] = {};
  // The count of 6 stops before the padding spaces.
  collation_->FatToStr(collation_, 6, raw, text);
  EXPECT_EQ(std::u16string(text), u"KERNEL");
}

}  // namespace
