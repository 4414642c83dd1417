// The shared string set: its fifteen languages, the texts that other drivers and the setup
// actions fetch by number, and the string keys that name the run-time placeholders.
#include <gtest/gtest.h>

#include <set>

#include "catalogue_fixture.h"
#include "string_keys.h"

namespace {

TEST_F(CatalogueTest, StringSetHoldsTheFifteenLanguagesInPackageOrder) {
  const std::vector<std::string> expected = {"en-US", "da-DA", "de-DE", "es-ES", "fi-FI", "fr-FR", "it-IT", "ja-JA",
                                             "nl-BE", "no-NO", "pt-PT", "sv-SV", "zh-CN", "zh-TW", "ru-RU"};
  std::vector<std::string> codes;
  for (const CatalogueLanguage& language : Languages()) codes.push_back(language.code);
  EXPECT_EQ(codes, expected);
}

TEST_F(CatalogueTest, EveryStringHasEnglishTextWithoutGaps) {
  const CatalogueLanguage& english = Languages().front();
  ASSERT_FALSE(english.strings.empty());
  const uint16_t last = english.strings.rbegin()->first;
  EXPECT_EQ(english.strings.size(), last) << "ids 1.." << last << " are not all present in en-US";
  for (const CatalogueLanguage& language : Languages()) {
    SCOPED_TRACE(language.code);
    EXPECT_FALSE(language.strings.at(1).empty()) << "language name";
    for (const auto& [id, text] : language.strings) EXPECT_TRUE(english.strings.count(id)) << "id " << id;
  }
}

// Every translation holds ids 1..1281; the ids after them are English only.
TEST_F(CatalogueTest, TranslationsEndAtTheLastTranslatedIdAndEnglishGoesOn) {
  constexpr uint16_t kLastTranslated = 1281;
  EXPECT_GT(Languages().front().strings.size(), kLastTranslated);
  for (size_t i = 1; i < Languages().size(); ++i) {
    const CatalogueLanguage& language = Languages()[i];
    SCOPED_TRACE(language.code);
    EXPECT_EQ(language.strings.size(), kLastTranslated);
    EXPECT_EQ(language.strings.rbegin()->first, kLastTranslated);
  }
}

TEST_F(CatalogueTest, TextsLookedUpByNumberHaveTheirIdsAndEnglishText) {
  struct Case {
    uint16_t id;
    const char16_t* text;
  } cases[] = {
      {156, u""},
      {304, u"OK"},
      {799, u"Current Setting:"},
      {800, u"Press the space key followed by the enter key to clear current setting"},
      {804, u"Invalid Feature Byte - CRC failed"},
      {887, u"CAMERA"},
      {888, u"REAR"},
      {917, u"Build ID"},
      {923, u"System Board CT Number"},
      {925, u"SKU Number"},
      {967, u"Product Name"},
      {976, u"Serial Number"},
      {1029, u"Feature Byte"},
      {1079, u"Asset Tracking Number"},
      {1080, u"Ownership Tag"},
      {1081, u"Product Family"},
      {1094, u"SMBIOS UUID"},
      {1096, u"BIOS Administrator Password"},
      {1097, u"POST Power-On Password"},
      {1099, u"Change BIOS Administrator Password"},
      {1101, u"Change POST Power-On Password"},
      {1102, u"Enter BIOS Administrator Password"},
      {1103, u"Enter POST Power-On Password"},
      {1104, u"Please re-enter your password to confirm"},
      {1105, u"Passwords are not the same, Please try again"},
      {1106, u"Passwords must contain characters.  Please try again."},
      {1107, u"Please type in your old password"},
      {1108, u"Please type in your new password"},
      {1109, u"Invalid Password"},
      {1110, u"Error : Doesn't meet the Password Policy requirements "},
      {1111, u"Please select another password that meets all of the following criteria "},
      {1112, u"Password Minimum Length "},
      {1113, u"Spaces are NOT allowed.                  "},
      {1114, u"BIOS Administrator Credentials"},
      {1115, u"Invalid Credentials"},
      {1249, u"Password Policies"},
      {1251, u"At least one symbol is required in Administrator and User passwords"},
      {1252, u"At least one number is required in Administrator and User passwords"},
      {1253, u"At least one upper case character is required in Administrator and User passwords"},
      {1254, u"At least one lower case character is required in Administrator and User passwords"},
      // The actions' own messages, after the translated range.
      {31, u"Save Custom Defaults"},
      {1293, u"Your current settings have been saved as custom defaults."},
      {1294, u"Custom defaults could not be saved."},
      {1295, u"Invalid SMBIOS UUID - enter 32 hexadecimal digits, neither all 0 nor all F"},
  };
  for (const Case& c : cases) EXPECT_EQ(English(c.id), c.text) << "string " << c.id;
}

TEST_F(CatalogueTest, CameraPlaceholdersAreTheFirstStringsWithTheirText) {
  // The camera driver takes the smallest id whose English text is the placeholder.
  for (const auto& [id, text] : Languages().front().strings) {
    if (text == u"CAMERA") {
      EXPECT_EQ(id, 887);
    }
    if (text == u"REAR") {
      EXPECT_EQ(id, 888);
    }
  }
  const CatalogueForm* advancedInfo = FormSet(kMain).Form(3);
  ASSERT_NE(advancedInfo, nullptr);
  std::set<uint16_t> shown(advancedInfo->texts.begin(), advancedInfo->texts.end());
  EXPECT_TRUE(shown.count(887) && shown.count(888));
}

TEST_F(CatalogueTest, TranslatedLanguagesDifferFromEnglishInMostTexts) {
  // Names, units and run-time placeholders stay as they are; everything else is translated.
  const CatalogueLanguage& english = Languages().front();
  for (size_t i = 1; i < Languages().size(); ++i) {
    const CatalogueLanguage& language = Languages()[i];
    SCOPED_TRACE(language.code);
    size_t translated = 0;
    for (const auto& [id, text] : language.strings) translated += text != english.strings.at(id);
    EXPECT_GT(translated, english.strings.size() * 3 / 4);
  }
}

TEST_F(CatalogueTest, StringKeysNameEachPlaceholderOnce) {
  std::set<uint32_t> keys;
  std::set<std::pair<int, EFI_STRING_ID>> strings;
  for (const SETUP_STRING_KEY_ROW& row : kSetupStringKeyRows) {
    SCOPED_TRACE(row.Key);
    EXPECT_TRUE(keys.insert(row.Key).second) << "key twice";
    EXPECT_TRUE(Languages().front().strings.count(row.StringId)) << "no such string";
    if (row.FormSet != SetupStringKeyAnyFormSet) {
      EXPECT_TRUE(strings.insert({row.FormSet, row.StringId}).second) << "string named by two keys";
      // The placeholder stands in a form of the form set the key names.
      bool shown = false;
      for (const CatalogueForm& form : FormSet(static_cast<FormSetIndex>(row.FormSet)).forms) {
        for (uint16_t id : form.texts) shown = shown || id == row.StringId;
        for (const CatalogueQuestion& q : form.questions) shown = shown || q.prompt == row.StringId;
      }
      EXPECT_TRUE(shown);
    }
  }
  EXPECT_EQ(keys.size(), 132u);
  EXPECT_EQ(*keys.rbegin(), 131u);
  ASSERT_EQ(kSetupStringKeyRows[23].Key, 23u);
  EXPECT_EQ(kSetupStringKeyRows[23].FormSet, SetupStringKeyAnyFormSet);
  EXPECT_EQ(kSetupStringKeyRows[23].StringId, 156);
}

}  // namespace

namespace {

bool IsIdeograph(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }
bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Typography and wording slips of the translations: each a language, what it must not hold.
struct Slip {
  const char* language;
  const char* what;
  bool (*found)(const std::u16string& text);
};

const Slip kSlips[] = {
    {"fr-FR", "an ordinary space before : ? ! ; (the mark would wrap onto a line of its own)",
     [](const std::u16string& t) {
       for (size_t i = 1; i < t.size(); ++i)
         if (t[i - 1] == u' ' && std::u16string_view(u":?!;").find(t[i]) != std::u16string_view::npos) return true;
       return false;
     }},
    {"zh-TW", "the untranslated word Proxy", [](const std::u16string& t) { return t.find(u"Proxy") != t.npos; }},
    {"no-NO", "the English \"Policy for\"", [](const std::u16string& t) { return t.find(u"Policy for") != t.npos; }},
    {"zh-CN", "an ideograph touching a Latin word without a space",
     [](const std::u16string& t) {
       for (size_t i = 1; i < t.size(); ++i)
         if ((IsIdeograph(t[i - 1]) && IsLatinLetter(t[i])) || (IsLatinLetter(t[i - 1]) && IsIdeograph(t[i])))
           return true;
       return false;
     }},
};

TEST_F(CatalogueTest, TranslationsAvoidKnownTypographyAndWordingSlips) {
  for (const CatalogueLanguage& language : Languages()) {
    for (const Slip& slip : kSlips) {
      const std::string code = slip.language;
      // The spacing rule holds for both Chinese scripts.
      if (language.code != code && !(code == "zh-CN" && language.code == "zh-TW")) continue;
      for (const auto& [id, text] : language.strings)
        EXPECT_FALSE(slip.found(text)) << language.code << " string " << id << " has " << slip.what;
    }
  }
}

}  // namespace
