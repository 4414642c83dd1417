// ExtractConfig and RouteConfig through the platform's configuration routing.
#include <cstring>

#include "actions_fixture.h"
#include "platform/host/smm/smm_model.h"
#include "velk/platform_variables.h"
#include "velk/setup_forms.h"

namespace {

const EFI_GUID kStoreGuid = {0x1234abcd, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa}};

class ConfigAccessTest : public ActionsTest {
 protected:
  EFI_STATUS Extract(const std::u16string& request, std::u16string* results = nullptr,
                     const CHAR16** progress = nullptr) {
    EFI_STRING progressOut = nullptr;
    EFI_STRING resultsOut = nullptr;
    EFI_STATUS status = access_.ExtractConfig(&access_, request.c_str(), &progressOut, &resultsOut);
    if (results != nullptr && resultsOut != nullptr) *results = resultsOut;
    if (resultsOut != nullptr) platform_->BootServices()->FreePool(resultsOut);
    if (progress != nullptr) *progress = progressOut;
    return status;
  }
  EFI_STATUS Route(const std::u16string& config) {
    EFI_STRING progress = nullptr;
    return access_.RouteConfig(&access_, config.c_str(), &progress);
  }
  std::vector<UINT8> FactoryText(const std::u16string& text, size_t bytes) {
    std::vector<UINT8> data(bytes, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    return data;
  }
};

TEST_F(ConfigAccessTest, ExtractGivesTheVariableThroughRouting) {
  SetVariable(u"Store", kStoreGuid, {1, 2, 3, 4});
  std::u16string request = RequestFor(kStoreGuid, u"Store", 4);
  std::u16string results;
  const CHAR16* progress = nullptr;
  ASSERT_EQ(Extract(request, &results, &progress), EFI_SUCCESS);
  EXPECT_NE(results.find(u"&OFFSET=0&WIDTH="), std::u16string::npos);
  EXPECT_NE(results.find(u"&VALUE=04030201"), std::u16string::npos) << std::string(results.begin(), results.end());
}

TEST_F(ConfigAccessTest, AHeaderOnlyRequestIsConsumedWhole) {
  SetVariable(u"Store", kStoreGuid, {1, 2});
  std::u16string request = RequestFor(kStoreGuid, u"Store", 2);
  request = request.substr(0, request.find(u"&OFFSET"));
  const CHAR16* progress = nullptr;
  ASSERT_EQ(Extract(request, nullptr, &progress), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(progress), u"");
}

TEST_F(ConfigAccessTest, ExtractRefusesBadRequests) {
  SetVariable(u"Store", kStoreGuid, {1, 2, 3, 4});
  const std::u16string good = RequestFor(kStoreGuid, u"Store", 4);
  struct Case {
    const char* what;
    std::u16string request;
    EFI_STATUS expected;
  } cases[] = {
      {"43 characters", good.substr(0, 43), EFI_INVALID_PARAMETER},
      {"no '&' at 37", good.substr(0, 37) + u"X" + good.substr(38), EFI_INVALID_PARAMETER},
      {"bad GUID digit", u"GUID=z" + good.substr(6), EFI_INVALID_PARAMETER},
      {"name of 3 digits", good.substr(0, 43) + u"005", EFI_INVALID_PARAMETER},
      {"unknown store", RequestFor(kStoreGuid, u"Other", 4), EFI_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(Extract(c.request), c.expected) << c.what;

  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  EXPECT_EQ(access_.ExtractConfig(&access_, nullptr, &progress, &results), EFI_NOT_FOUND);
  EXPECT_EQ(access_.ExtractConfig(&access_, good.c_str(), nullptr, &results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(access_.ExtractConfig(&access_, good.c_str(), &progress, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigAccessTest, RouteWritesChangedBytesWithTheOldAttributes) {
  SetVariable(u"Store", kStoreGuid, {1, 2, 3, 4}, 6);
  ASSERT_EQ(Route(ConfigFor(kStoreGuid, u"Store", {9, 8, 7, 6})), EFI_SUCCESS);
  UINT32 attributes = 0;
  EXPECT_EQ(Variable(u"Store", kStoreGuid, &attributes), (std::vector<UINT8>{9, 8, 7, 6}));
  EXPECT_EQ(attributes, 6u);
}

TEST_F(ConfigAccessTest, RouteKeepsTheVariableSizeForAPartialConfiguration) {
  SetVariable(u"Store", kStoreGuid, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(Route(ConfigFor(kStoreGuid, u"Store", {9, 9})), EFI_SUCCESS);
  EXPECT_EQ(Variable(u"Store", kStoreGuid), (std::vector<UINT8>{9, 9, 3, 4, 5, 6}));
}

TEST_F(ConfigAccessTest, RouteWritesNothingWhenNothingChangedOrForFactoryFlags) {
  SetVariable(u"Store", kStoreGuid, {1, 2, 3, 4});
  SetVariable(u"FactoryConfigFlags", FACTORY_DATA_GUID, std::vector<UINT8>(26, 0));
  unsigned before = SetVariableCalls();
  EXPECT_EQ(Route(ConfigFor(kStoreGuid, u"Store", {1, 2, 3, 4})), EFI_SUCCESS);
  EXPECT_EQ(Route(ConfigFor(FACTORY_DATA_GUID, u"FactoryConfigFlags", std::vector<UINT8>(26, 0xAA))), EFI_SUCCESS);
  EXPECT_EQ(SetVariableCalls(), before);
  EXPECT_EQ(Variable(u"FactoryConfigFlags", FACTORY_DATA_GUID), std::vector<UINT8>(26, 0));
}

TEST_F(ConfigAccessTest, RouteNeverCreatesAVariable) {
  EXPECT_EQ(Route(ConfigFor(kStoreGuid, u"Missing", {1})), EFI_NOT_FOUND);
  EXPECT_FALSE(Variable(u"Missing", kStoreGuid));
}

TEST_F(ConfigAccessTest, FactoryConfigIsCommittedByTheHandlerAndRefreshesTheBrowserCopies) {
  SetVariable(u"FactoryConfig", FACTORY_DATA_GUID, FactoryText(u"old", 500));
  SetVariable(u"TpmOptions", PLATFORM_VARIABLE_GUID, {1, 2, 3, 4});
  SetVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, {5, 6, 7});
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"TpmOptions", {0, 0, 0, 0});
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VelkCpr", {0, 0, 0});
  host::CurrentSmm().ClearMessages();

  EXPECT_EQ(Route(ConfigFor(FACTORY_DATA_GUID, u"FactoryConfig", FactoryText(u"aBcQ", 500))), EFI_SUCCESS);
  ASSERT_EQ(host::CurrentSmm().Messages().size(), 1u);
  EXPECT_EQ(host::CurrentSmm().Messages()[0].headerGuid, FACTORY_DATA_SMM_GUID);
  EXPECT_EQ(Utf16(*Variable(u"FactoryConfig", FACTORY_DATA_GUID), 0, 5), std::u16string(u"aBcQ\0", 5));
  EXPECT_EQ(BrowserStore(PLATFORM_VARIABLE_GUID, u"TpmOptions"), (std::vector<UINT8>{1, 2, 3, 4}));
  EXPECT_EQ(BrowserStore(PLATFORM_VARIABLE_GUID, u"VelkCpr"), (std::vector<UINT8>{5, 6, 7}));
}

TEST_F(ConfigAccessTest, ARefusedFactoryCommitFailsTheSave) {
  SetVariable(u"BuildId", FACTORY_DATA_GUID, FactoryText(u"B1", 112));
  // A build id of control characters is refused by the handler.
  EXPECT_EQ(Route(ConfigFor(FACTORY_DATA_GUID, u"BuildId", FactoryText(u"\x01\x02", 112))), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Utf16(*Variable(u"BuildId", FACTORY_DATA_GUID), 0, 2), u"B1");
  EXPECT_EQ(Route(ConfigFor(FACTORY_DATA_GUID, u"BuildId", FactoryText(u"B2", 112))), EFI_SUCCESS);
  EXPECT_EQ(Utf16(*Variable(u"BuildId", FACTORY_DATA_GUID), 0, 2), u"B2");
}

TEST_F(ConfigAccessTest, AFactoryConfigFillingTheWholeStoreIsSentTerminated) {
  SetVariable(u"FactoryConfig", FACTORY_DATA_GUID, FactoryText(u"old", 500));
  // 250 characters and no terminator: the handler sees exactly those and refuses them.
  EXPECT_EQ(Route(ConfigFor(FACTORY_DATA_GUID, u"FactoryConfig", FactoryText(std::u16string(250, u'x'), 500))),
            EFI_CRC_ERROR);
  EXPECT_EQ(Utf16(*Variable(u"FactoryConfig", FACTORY_DATA_GUID), 0, 3), u"old");
}

}  // namespace
