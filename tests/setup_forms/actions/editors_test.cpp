// The text editors on the browser's store copies: the dialog they show, what typing does to
// the field, the feature-byte check and the UUID editor.
#include <cstring>

#include "actions_fixture.h"
#include "setup_forms/actions/actions.h"
#include "velk/platform_variables.h"

namespace {

class EditorsTest : public ActionsTest {
 protected:
  void PutText(const EFI_GUID& guid, const std::u16string& store, size_t firstChar, const std::u16string& text) {
    std::memcpy(BrowserStore(guid, store).data() + firstChar * 2, text.data(), text.size() * 2);
  }
  // The field's text up to its terminator.
  std::u16string Field(const EFI_GUID& guid, const std::u16string& store, size_t firstChar, size_t length) {
    std::u16string text = Utf16(BrowserStore(guid, store), firstChar, length);
    return text.substr(0, text.find(u'\0'));
  }
};

TEST_F(EditorsTest, TypingReplacesClearsOrKeepsTheField) {
  struct Case {
    const char* what;
    EFI_QUESTION_ID question;
    size_t firstChar, length;
    std::optional<std::u16string> typed;  // nullopt: nothing typed
    std::u16string expected;
  } cases[] = {
      {"replaced", QuestionSerialNumber, 0, 33, u"SN-2", u"SN-2"},
      {"one space clears", QuestionSkuNumber, 33, 49, u" ", u""},
      {"nothing typed keeps", QuestionProductFamily, 82, 49, std::nullopt, u"old"},
      {"cut to the field", QuestionBoardCtNumber, 131, 15, std::u16string(60, u'7'), std::u16string(14, u'7')},
      {"last field", QuestionProductName, 146, 61, u"Name", u"Name"},
  };
  for (const auto& c : cases) {
    SetBrowserStore(FACTORY_DATA_GUID, u"VELK_MUD", std::vector<UINT8>(430, 0));
    PutText(FACTORY_DATA_GUID, u"VELK_MUD", c.firstChar, u"old");
    PutText(FACTORY_DATA_GUID, u"VELK_MUD", c.firstChar + c.length, u"next");  // the following field
    if (c.typed) Type(*c.typed);
    else TypeNothing();
    EXPECT_EQ(Press(c.question), EFI_SUCCESS) << c.what;
    EXPECT_EQ(Field(FACTORY_DATA_GUID, u"VELK_MUD", c.firstChar, c.length), c.expected) << c.what;
    if (c.firstChar + c.length < 207) {
      EXPECT_EQ(Field(FACTORY_DATA_GUID, u"VELK_MUD", c.firstChar + c.length, 4), u"next") << c.what;
    }
    EXPECT_EQ(Inputs().back().maxLength, c.length - 1) << c.what;
  }
}

TEST_F(EditorsTest, TheDialogShowsTitleCurrentSettingAndClearHint) {
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", std::vector<UINT8>(324, 0));
  PutText(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", 81, u"Owner");
  Type(u"New owner");
  ASSERT_EQ(Press(QuestionOwnershipTag), EFI_SUCCESS);
  const ShownDialog& shown = Inputs().at(0);
  EXPECT_EQ(shown.lines, (std::vector<std::u16string>{Text(StrOwnershipTag), u"", Text(StrCurrentSetting) + u" Owner",
                                                      u"", Text(StrClearHint)}));
  EXPECT_EQ(shown.kinds, (std::vector<UINT8>{0, 0, 0, 0, 1}));
  EXPECT_FALSE(shown.password);
  EXPECT_EQ(Field(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", 81, 81), u"New owner");
  EXPECT_EQ(Field(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", 0, 81), u"");
}

TEST_F(EditorsTest, ALongValueIsShownInNearlyEqualIndentedPieces) {
  SetBrowserStore(FACTORY_DATA_GUID, u"FactoryConfig", std::vector<UINT8>(500, 0));
  std::u16string value;
  for (int i = 0; i < 200; ++i) value += static_cast<char16_t>(u'a' + i % 26);
  PutText(FACTORY_DATA_GUID, u"FactoryConfig", 0, value);
  TypeNothing();
  Press(QuestionFeatureByte);
  const auto& lines = Inputs().at(0).lines;
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], Text(StrCurrentSetting) + u" ");
  EXPECT_EQ(lines[3], u"    " + value.substr(0, 67));
  EXPECT_EQ(lines[4], u"    " + value.substr(67, 67));
  EXPECT_EQ(lines[5], u"    " + value.substr(134, 66));
  EXPECT_EQ(lines[7], u"");  // no clear hint for the feature bytes
}

TEST_F(EditorsTest, AnAllSpaceValueIsLeftOut) {
  SetBrowserStore(FACTORY_DATA_GUID, u"BuildId", std::vector<UINT8>(112, 0));
  PutText(FACTORY_DATA_GUID, u"BuildId", 0, u"   ");
  TypeNothing();
  Press(QuestionBuildId);
  EXPECT_EQ(Inputs().at(0).lines.at(2), Text(StrCurrentSetting) + u" ");
}

TEST_F(EditorsTest, FeatureBytesThatFailTheCheckAreRefused) {
  SetBrowserStore(FACTORY_DATA_GUID, u"FactoryConfig", std::vector<UINT8>(500, 0));
  PutText(FACTORY_DATA_GUID, u"FactoryConfig", 0, u"good");
  Type(u"bad\x01");
  EXPECT_EQ(Press(QuestionFeatureByte), EFI_CRC_ERROR);
  EXPECT_EQ(Field(FACTORY_DATA_GUID, u"FactoryConfig", 0, 250), u"good");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, Text(StrFeatureByte));
  EXPECT_EQ(Messages()[0].lines, std::vector<std::u16string>{Text(StrInvalidFeatureByte)});
  EXPECT_EQ(Messages()[0].buttons, std::vector<std::u16string>{u"OK"});

  Type(u"aBcQ");
  EXPECT_EQ(Press(QuestionFeatureByte), EFI_SUCCESS);
  EXPECT_EQ(Field(FACTORY_DATA_GUID, u"FactoryConfig", 0, 250), u"aBcQ");
}

TEST_F(EditorsTest, UuidEditorTakesExactlySixteenMeaningfulBytes) {
  const std::vector<UINT8> initial = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                      0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  struct Case {
    std::u16string typed;
    EFI_STATUS status;
  } cases[] = {
      {std::u16string(32, u'F'), EFI_INVALID_PARAMETER},
      {std::u16string(32, u'0'), EFI_INVALID_PARAMETER},
      {std::u16string(30, u'1'), EFI_INVALID_PARAMETER},
      {u"0123456789abcdef0123456789ABCDEZ", EFI_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetBrowserStore(FACTORY_DATA_GUID, u"E83D2AA9", initial);
    Type(c.typed);
    EXPECT_EQ(Press(QuestionSmbiosUuid), c.status) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_EQ(BrowserStore(FACTORY_DATA_GUID, u"E83D2AA9"), initial);
  }
  // Each refusal was told.
  ASSERT_EQ(Messages().size(), std::size(cases));
  for (const ShownDialog& message : Messages()) {
    EXPECT_EQ(message.title, Text(StrSmbiosUuid));
    EXPECT_EQ(message.lines, std::vector<std::u16string>{Text(StrInvalidSmbiosUuid)});
  }
  EXPECT_EQ(Inputs().at(0).lines.at(2), Text(StrCurrentSetting) + u" 0123456789ABCDEF1032547698BADCFE");
  EXPECT_EQ(Inputs().at(0).maxLength, 32);

  Type(u"00112233445566778899aabbccddeeff");
  EXPECT_EQ(Press(QuestionSmbiosUuid), EFI_SUCCESS);
  EXPECT_EQ(BrowserStore(FACTORY_DATA_GUID, u"E83D2AA9"),
            (std::vector<UINT8>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                                0xEE, 0xFF}));
}

TEST_F(EditorsTest, AnUnsetUuidShowsNoValue) {
  SetBrowserStore(FACTORY_DATA_GUID, u"E83D2AA9", std::vector<UINT8>(16, 0xFF));
  TypeNothing();
  EXPECT_EQ(Press(QuestionSmbiosUuid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Inputs().at(0).lines.at(2), Text(StrCurrentSetting) + u" ");
  EXPECT_TRUE(Messages().empty()) << "nothing typed, nothing to tell";
}

TEST_F(EditorsTest, MissingStoreOrDialogIsNotFound) {
  EXPECT_EQ(Press(QuestionAssetTag), EFI_NOT_FOUND);
  ActionsPlatformOptions options;
  options.dialogs = false;
  Boot(options);
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", std::vector<UINT8>(324, 0));
  EXPECT_EQ(Press(QuestionAssetTag), EFI_NOT_FOUND);
}

TEST_F(EditorsTest, ACancelledDialogChangesNothing) {
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", std::vector<UINT8>(324, 0));
  PutText(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", 0, u"Tag");
  CancelInput();
  EXPECT_EQ(Press(QuestionAssetTag), EFI_ABORTED);
  EXPECT_EQ(Field(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", 0, 81), u"Tag");
}

}  // namespace
