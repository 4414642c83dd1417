// The four setup form sets against the catalogue: form sets, forms with their titles and
// question counts, insertion labels, variable stores, and the questions the setup actions
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalogue_fixture.h"
#include "uefi/ifr.h"

namespace {

constexpr EFI_GUID kPlatformGuid = {0xFB3B9ECE, 0x4ABA, 0x4933, {0xB4, 0x9D, 0xB4, 0xD6, 0x7D, 0x89, 0x23, 0x51}};
constexpr EFI_GUID kFactoryGuid = {0x20AB3EB1, 0x3C8F, 0x4A4C, {0xB8, 0x7E, 0x37, 0x24, 0x26, 0x06, 0x6D, 0x97}};
constexpr EFI_GUID kDnsGuid = {0x6718CECF, 0xD788, 0x11E3, {0xA2, 0x00, 0x78, 0xE7, 0xD1, 0xAF, 0x36, 0xD1}};
constexpr EFI_GUID kSetupClassGuid = {0x940591D7, 0xBF74, 0x4A56, {0xAF, 0xAC, 0xF7, 0xA0, 0x2B, 0xEA, 0xE0, 0x23}};
constexpr EFI_GUID kDriverClassGuid = {0xE58809F8, 0xFBC1, 0x48E2, {0x88, 0x3A, 0xA3, 0x0F, 0xDC, 0x4B, 0x44, 0x1E}};

TEST_F(CatalogueTest, FormSetsCarryTheirGuidTitleClassAndDefaultStores) {
  struct Case {
    FormSetIndex index;
    EFI_GUID guid;
    const char16_t* title;
    EFI_GUID classGuid;
    int classValue;
  } cases[] = {
      {kMain, {0x4D2B0B66, 0x3C1E, 0x4115, {0xB8, 0x10, 0x30, 0xEF, 0x86, 0x69, 0xEB, 0x08}}, u"Main", kSetupClassGuid, 0xC1},
      {kAdvanced, {0x61F90F18, 0x922D, 0x4F5A, {0xBA, 0x21, 0x5D, 0x11, 0xED, 0x8D, 0xD1, 0xD5}}, u"Advanced", kSetupClassGuid, 0xC8},
      {kSecurity, {0xD6E5D4DD, 0x1537, 0x4680, {0xB8, 0x04, 0x67, 0x6F, 0xB7, 0xE3, 0x6D, 0xB5}}, u"Security", kSetupClassGuid, 0xC2},
      {kUefiDrivers, {0x23D6D0FE, 0x1F6F, 0x4260, {0x8A, 0xE2, 0x5E, 0x97, 0xBF, 0x09, 0xB0, 0xC9}}, u"UEFI Drivers",
       kDriverClassGuid, 0xC9},
  };
  for (const Case& c : cases) {
    const CatalogueFormSet& set = FormSet(c.index);
    SCOPED_TRACE(static_cast<int>(c.index));
    EXPECT_TRUE(set.guid == c.guid);
    EXPECT_EQ(English(set.title), c.title);
    EXPECT_TRUE(set.classGuid == c.classGuid);
    EXPECT_EQ(set.classValue, c.classValue);
    EXPECT_EQ(set.subclassValue, 0);
    std::vector<std::pair<uint16_t, uint16_t>> stores{{0, 0}, {1, 0}};
    EXPECT_EQ(set.defaultStores, stores);
  }
}

struct FormRow {
  uint16_t id;
  const char16_t* title;
  int values;
  int actions;
};

void ExpectForms(const CatalogueTest& t, FormSetIndex index, const std::vector<FormRow>& rows) {
  const CatalogueFormSet& set = t.FormSet(index);
  ASSERT_EQ(set.forms.size(), rows.size());
  for (const FormRow& row : rows) {
    SCOPED_TRACE(row.id);
    const CatalogueForm* form = set.Form(row.id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(t.English(form->title), row.title);
    EXPECT_EQ(form->ValueCount(), row.values);
    EXPECT_EQ(form->ActionCount(), row.actions);
  }
}

TEST_F(CatalogueTest, MainFormsHaveTheirTitlesAndQuestionCounts) {
  ExpectForms(*this, kMain,
              {{1, u"Main", 0, 13}, {2, u"System Information", 0, 1}, {3, u"ADVANCED SYSTEM INFORMATION", 0, 1},
               {11, u"Save Custom Defaults", 0, 2}, {6, u"Apply Custom Defaults and Exit", 0, 2},
               {5, u"Apply Factory Defaults and Exit", 0, 2}, {4, u"Ignore Changes and Exit", 0, 2},
               {10, u"Update System BIOS", 4, 6}, {32785, u"BIOS Update Preferences", 4, 1},
               {32787, u"Network Configuration Settings", 7, 6}, {7, u"Set Machine Unique Data", 0, 8},
               {8, u"System IDs", 0, 2}, {9, u"Replicated Setup", 0, 2}, {12, u"Change Date And Time", 2, 0},
               {13, u"BIOS Event Log", 1, 2}, {14, u"View BIOS Event Log", 29, 0}});
}

TEST_F(CatalogueTest, AdvancedFormsHaveTheirTitlesAndQuestionCounts) {
  ExpectForms(*this, kAdvanced,
              {{1, u"Advanced", 0, 16}, {13, u"Display Language", 2, 0}, {2, u"Boot Options", 14, 0},
               {5, u"System Options", 32, 0}, {6, u"Built-In Device Options", 54, 0}, {7, u"Port Options", 34, 0},
               {18, u"Update Network Settings", 1, 0}, {9, u"Graphics Configuration", 0, 0},
               {40704, u"Power Management Options", 8, 0}, {38419, u"Remote Management Options", 12, 0},
               {38145, u"Electronic Labels", 0, 1}, {50186, u"MAC Address Pass Through", 2, 0},
               {32788, u"Remote Velk PC Hardware Diagnostics", 4, 5}, {38427, u"Thunderbolt Options", 1, 0},
               {12, u"Scheduled Power-On", 9, 0}, {15, u"Velk Rekuvo", 4, 1},
               {16, u"Velk Rekuvo Image Failover Repositories", 111, 0}});
}

TEST_F(CatalogueTest, SecurityAndDriverFormsHaveTheirTitlesAndQuestionCounts) {
  ExpectForms(*this, kSecurity,
              {{1, u"Password Settings", 4, 13}, {2, u"Password Policies", 8, 0},
               {15, u"Administrator Authentication Policies", 5, 0}, {3, u"TPM Embedded Security", 4, 0},
               {12, u"Hard Drive Utilities", 3, 2}, {7, u"Restore Security Settings to Factory Defaults", 0, 2},
               {17, u"Key Owner List", 0, 0}, {8, u"Select a Drive", 0, 0}, {9, u"DriveLock Security Options", 1, 7},
               {14, u"DriveLock Security Options", 1, 6}, {10, u"Select a Drive", 0, 0}, {11, u"BIOS Fortiva", 10, 1},
               {13, u"Secure Platform Management (SPM)", 2, 5}, {16, u"Secure Boot Configuration", 55, 0}});
  ExpectForms(*this, kUefiDrivers, {{1, u"UEFI Drivers", 0, 1}});
}

TEST_F(CatalogueTest, InsertionLabelsEachCloseWithAnEndLabel) {
  struct Case {
    FormSetIndex index;
    uint16_t form;
    std::vector<uint16_t> labels;
  } cases[] = {
      {kAdvanced, 1, {0x0001}},
      {kAdvanced, 2, {0x0004}},
      {kAdvanced, 6, {0x930E, 0x930F}},
      {kAdvanced, 7, {0x9519, 0x951A, 0x951B, 0x951C, 0x951D, 0x951E, 0x951F, 0x9520, 0x9521, 0x9522, 0x9523, 0x9524, 0x86F0}},
      {kAdvanced, 9, {0x000A}},
      {kAdvanced, 50186, {0xC40C, 0xC410, 0xC40E}},
      {kAdvanced, 16, {0x0011}},
      {kSecurity, 17, {0x0012}},
      {kSecurity, 8, {0x000A, 0x0001}},
      {kSecurity, 10, {0x0002}},
      {kMain, 3, {0x000F}},
      {kMain, 14, {0x000E}},
  };
  std::set<std::pair<int, uint16_t>> labelled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const CatalogueForm* form = FormSet(c.index).Form(c.form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->labels, c.labels);
    EXPECT_EQ(form->endLabels, static_cast<int>(c.labels.size()));
    labelled.insert({c.index, c.form});
  }
  for (int index = kMain; index <= kUefiDrivers; ++index)
    for (const CatalogueForm& form : FormSet(static_cast<FormSetIndex>(index)).forms)
      if (!labelled.count({index, form.id})) {
        EXPECT_TRUE(form.labels.empty()) << "form " << form.id;
      }
}

struct StoreRow {
  const char* name;
  uint16_t size;
  char guid;  // 'P' platform, 'F' factory data, 'G' network DNS
};

void ExpectStores(const CatalogueTest& t, FormSetIndex index, const std::vector<StoreRow>& rows) {
  const CatalogueFormSet& set = t.FormSet(index);
  ASSERT_EQ(set.varStores.size(), rows.size());
  std::set<uint16_t> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    const CatalogueVarStore& store = set.varStores[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(store.name, rows[i].name);
    EXPECT_EQ(store.size, rows[i].size);
    const EFI_GUID& guid = rows[i].guid == 'F' ? kFactoryGuid : rows[i].guid == 'G' ? kDnsGuid : kPlatformGuid;
    EXPECT_TRUE(store.guid == guid);
    EXPECT_TRUE(ids.insert(store.id).second) << "varstore id used twice";
  }
}

TEST_F(CatalogueTest, MainDeclaresItsVariableStores) {
  ExpectStores(*this, kMain,
               {{"VELK_BootOptions", 6, 'P'}, {"PlatformSupport", 39, 'P'}, {"VelkCpuFlags", 6, 'P'},
                {"SetupMiscMemFlags", 6, 'P'}, {"FactoryConfig", 500, 'F'}, {"BuildId", 112, 'F'}, {"VELK_MUD", 430, 'F'},
                {"SecurityMemFlags", 11, 'P'}, {"SetupMemFlags", 6, 'P'}, {"FactoryConfigFlags", 26, 'F'},
                {"BiosRollback", 1, 'P'}, {"BiosFeatureMajorMinorVersion", 6, 'P'}, {"RestoreApplyDisplay", 4, 'P'},
                {"MudAndSysIdsDisplay", 2, 'P'}, {"E83D2AA9", 16, 'F'}, {"VELK_FwUpdate", 1, 'P'},
                {"VELK_FortivaSetup", 6, 'P'}, {"FortivaGbeConfig", 1, 'P'}, {"IntrusionDetectionConfiguration", 2, 'P'},
                {"BiosDataLock", 1, 'P'}, {"B72460CE", 1, 'P'}, {"VelkNetUpdateBiosViaNetwork", 1, 'P'},
                {"VelkNetBiosUpdateServerBaseSourceType", 1, 'P'}, {"VelkNetBiosUpdateFrequencyType", 1, 'P'},
                {"VelkNetBiosUpdateAutomaticSetting", 1, 'P'}, {"VelkNetBiosUpdateForceCheckOnNextReboot", 1, 'P'},
                {"VelkNetBiosUpdateServerBaseUserDefinedUrl", 512, 'P'}, {"VelkNetworkTransferOptUseProxy", 1, 'P'},
                {"VelkNetworkTransferOptDnsOptions", 1, 'P'}, {"VelkNetworkTransferOptIpConfigMethods", 1, 'P'},
                {"VelkNetworkTransferOptDataTransferTimeout", 2, 'P'}, {"VelkNetworkTransferOptForceHttpNoCache", 1, 'P'},
                {"VelkNetworkTransferOptProxyServer", 512, 'P'}, {"VelkNetworkTransferOptDns", 512, 'G'},
                {"VelkNetworkTransferOptStaticIp", 512, 'P'}, {"VelkNetworkTransferOptStaticMask", 512, 'P'},
                {"VelkNetworkTransferOptStaticGateway", 512, 'P'}, {"VelkNetworkTransferOptForceIpConfigDefault", 1, 'P'},
                {"C1E5937F", 3, 'P'}, {"VELK_UsbTypeCCount", 1, 'P'}, {"VelkBiosAuditLogOptions", 1, 'P'},
                {"MiscConDevSysInfoOptions", 8, 'P'}, {"CommonBuiltInDevsSuppress", 4, 'P'},
                {"CommonBuiltInDevsConfig", 4, 'P'}});
}

TEST_F(CatalogueTest, SecurityDeclaresItsVariableStores) {
  ExpectStores(*this, kSecurity,
               {{"VELK_SecurityOptions", 16, 'P'}, {"TpmOptions", 4, 'P'}, {"PlatformSupport", 39, 'P'},
                {"FactoryConfigFlags", 26, 'F'}, {"SetupMiscMemFlags", 6, 'P'}, {"VELK_TAGS", 324, 'P'},
                {"SecurityMemFlags", 11, 'P'}, {"SetupMemFlags", 6, 'P'}, {"TpmPolicy", 1, 'P'},
                {"AdminAtPowerOnAuthPolicy", 1, 'P'}, {"PwDisplay", 2, 'P'}, {"VELK_DeviceOptions", 5, 'P'},
                {"EA43BE5C", 2, 'P'}, {"FbAndroid", 1, 'P'}, {"VELK_DriveLock", 12, 'P'}, {"TheftRecoveryState", 1, 'P'},
                {"TheftRecoveryUserDisable", 2, 'P'}, {"SanitizationModeFactoryConfigFlags", 1, 'F'},
                {"IntelTechnologiesOptions", 30, 'P'}, {"VELK_GptSaveRestore", 2, 'P'}, {"VELK_MbrGptRecoveryPolicy", 1, 'P'},
                {"VELK_FortivaSetup", 6, 'P'}, {"FortivaGbeConfig", 1, 'P'}, {"IntrusionDetectionConfiguration", 2, 'P'},
                {"BiosDataLock", 1, 'P'}, {"B72460CE", 1, 'P'}, {"A8F1FED6", 1, 'P'}, {"P21Configuration", 2, 'P'},
                {"HepConfiguration", 1, 'P'}, {"DavaConfiguration", 2, 'P'}, {"SecurePlatformManagementDisplay", 3, 'P'},
                {"A3521D6A", 1, 'P'}, {"FingerPrintReset", 1, 'P'}, {"BlockSidAuthSetup", 2, 'P'}, {"UefiCAState", 1, 'P'},
                {"DeviceGuardState", 1, 'P'}, {"UefiCaAllowDisable", 1, 'P'}, {"MultiKeyVar", 2, 'P'}, {"FlipVar", 3, 'P'}});
  EXPECT_TRUE(FormSet(kUefiDrivers).varStores.empty());
}

TEST_F(CatalogueTest, AdvancedDeclaresItsHundredVariableStores) {
  const CatalogueFormSet& advanced = FormSet(kAdvanced);
  ASSERT_EQ(advanced.varStores.size(), 100u);
  // Spot checks of sizes and namespaces; the full list is compared against the other form sets below.
  struct Row {
    const char* name;
    uint16_t size;
    const EFI_GUID* guid;
  } rows[] = {{"VELK_SetupLanguage", 2, &kPlatformGuid},       {"VELK_UefiBootOrder", 104, &kPlatformGuid},
              {"FactoryConfigFlags", 26, &kFactoryGuid},       {"SanitizationModeFactoryConfigFlags", 1, &kFactoryGuid},
              {"VelkRemoteDiagnosticsSettings", 2053, &kPlatformGuid}, {"VelkCpr", 4, &kPlatformGuid},
              {"ExtendedDHCPTimeout", 1, &kPlatformGuid},      {"MeOptions", 59, &kPlatformGuid}};
  for (const Row& row : rows) {
    auto it = std::find_if(advanced.varStores.begin(), advanced.varStores.end(),
                           [&](const CatalogueVarStore& s) { return s.name == row.name; });
    ASSERT_NE(it, advanced.varStores.end()) << row.name;
    EXPECT_EQ(it->size, row.size) << row.name;
    EXPECT_TRUE(it->guid == *row.guid) << row.name;
  }
}

TEST_F(CatalogueTest, StoresSharedBetweenFormSetsAgreeOnGuidAndSize) {
  std::map<std::string, const CatalogueVarStore*> first;
  int shared = 0;
  for (int index = kMain; index <= kUefiDrivers; ++index) {
    std::set<std::string> names;
    for (const CatalogueVarStore& store : FormSet(static_cast<FormSetIndex>(index)).varStores) {
      EXPECT_TRUE(names.insert(store.name).second) << store.name << " declared twice in one form set";
      auto [it, inserted] = first.emplace(store.name, &store);
      if (inserted) continue;
      ++shared;
      EXPECT_TRUE(it->second->guid == store.guid) << store.name;
      EXPECT_EQ(it->second->size, store.size) << store.name;
    }
  }
  EXPECT_GT(shared, 20);
}

TEST_F(CatalogueTest, QuestionsOfTheSetupActionsStandWhereTheirHandlersExpectThem) {
  struct Case {
    FormSetIndex index;
    uint16_t form;
    uint16_t questionId;
    uint8_t opcode;
    const char16_t* prompt;
  } cases[] = {
      {kMain, 1, 0x1001, EFI_IFR_ACTION_OP, u"System Diagnostics"},
      {kMain, 10, 0x1002, EFI_IFR_ACTION_OP, u"Update System and Supported Device Firmware Using Local Media"},
      {kMain, 11, 0x1003, EFI_IFR_ACTION_OP, u"Yes"},
      {kMain, 6, 0x1004, EFI_IFR_ACTION_OP, u"Yes"},
      {kMain, 5, 0x1005, EFI_IFR_ACTION_OP, u"Yes"},
      {kMain, 4, 0x1006, EFI_IFR_ACTION_OP, u"Yes"},
      {kMain, 1, 0x1007, EFI_IFR_ACTION_OP, u"Save Changes and Exit"},
      {kMain, 8, 0x2000, EFI_IFR_ACTION_OP, u"Asset Tracking Number"},
      {kMain, 8, 0x2005, EFI_IFR_ACTION_OP, u"Ownership Tag"},
      {kMain, 7, 0x1008, EFI_IFR_ACTION_OP, u"Feature Byte"},
      {kMain, 7, 0x1009, EFI_IFR_ACTION_OP, u"Build ID"},
      {kMain, 7, 0x100A, EFI_IFR_ACTION_OP, u"Serial Number"},
      {kMain, 7, 0x100B, EFI_IFR_ACTION_OP, u"SKU Number"},
      {kMain, 7, 0x100C, EFI_IFR_ACTION_OP, u"Product Family"},
      {kMain, 7, 0x100D, EFI_IFR_ACTION_OP, u"System Board CT Number"},
      {kMain, 7, 0x100E, EFI_IFR_ACTION_OP, u"Product Name"},
      {kMain, 7, 0x302D, EFI_IFR_ACTION_OP, u"SMBIOS UUID"},
      {kSecurity, 1, 0x201C, EFI_IFR_ACTION_OP, u"Restore Security Settings to Factory Defaults"},
      {kSecurity, 7, 0x201D, EFI_IFR_ACTION_OP, u"Yes"},
      {kSecurity, 1, 0x2027, EFI_IFR_ACTION_OP, u"Create BIOS Administrator Password"},
      {kSecurity, 1, 0x2028, EFI_IFR_ACTION_OP, u"Create POST Power-On Password"},
      {kSecurity, 1, 0x2015, EFI_IFR_ACTION_OP, u"Change BIOS Administrator Password"},
      {kSecurity, 1, 0x2014, EFI_IFR_ACTION_OP, u"Change POST Power-On Password"},
      {kUefiDrivers, 1, 0xF001, EFI_IFR_REF_OP, u"3rd Party Option ROM Management"},
      {kAdvanced, 2, 0x3002, EFI_IFR_CHECKBOX_OP, u"Fast Boot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.questionId);
    const CatalogueForm* form = FormSet(c.index).Form(c.form);
    ASSERT_NE(form, nullptr);
    auto it = std::find_if(form->questions.begin(), form->questions.end(),
                           [&](const CatalogueQuestion& q) { return q.id == c.questionId; });
    ASSERT_NE(it, form->questions.end());
    EXPECT_EQ(it->opcode, c.opcode);
    EXPECT_EQ(English(it->prompt), c.prompt);
  }
}

TEST_F(CatalogueTest, FastBootQuestionStoresByteTwoOfTheBootOptions) {
  const CatalogueFormSet& advanced = FormSet(kAdvanced);
  const CatalogueQuestion* fastBoot = nullptr;
  for (const CatalogueQuestion& q : advanced.Form(2)->questions)
    if (q.id == 0x3002) fastBoot = &q;
  ASSERT_NE(fastBoot, nullptr);
  auto store = std::find_if(advanced.varStores.begin(), advanced.varStores.end(),
                            [&](const CatalogueVarStore& s) { return s.id == fastBoot->varStoreId; });
  ASSERT_NE(store, advanced.varStores.end());
  EXPECT_EQ(store->name, "VELK_BootOptions");
  EXPECT_EQ(fastBoot->varOffset, 2);
}

TEST_F(CatalogueTest, ConfirmationFormsAskTheirQuestionAndReturnToTheMainPage) {
  struct Case {
    FormSetIndex index;
    uint16_t form;
    const char16_t* question;
  } cases[] = {
      {kMain, 11, u"Are you sure you want to save your current settings as custom defaults?"},
      {kMain, 6, u"Are you sure you want to restore defaults and exit?"},
      {kMain, 5, u"Are you sure you want to restore defaults and exit?"},
      {kMain, 4, u"Are you sure you want to Ignore Changes and Exit?"},
      {kSecurity, 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const CatalogueForm* form = FormSet(c.index).Form(c.form);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(form->texts.empty());
    if (c.question) {
      EXPECT_EQ(English(form->texts.front()), c.question);
    }
    ASSERT_EQ(form->questions.size(), 2u);
    EXPECT_EQ(English(form->questions[0].prompt), u"Yes");
    EXPECT_EQ(form->questions[1].opcode, EFI_IFR_REF_OP);
    EXPECT_EQ(English(form->questions[1].prompt), u"No");
  }
}

TEST_F(CatalogueTest, QuestionIdsAreUniqueWithinEachFormSet) {
  for (int index = kMain; index <= kUefiDrivers; ++index) {
    std::set<uint16_t> ids;
    for (const CatalogueForm& form : FormSet(static_cast<FormSetIndex>(index)).forms)
      for (const CatalogueQuestion& q : form.questions) {
        EXPECT_NE(q.id, 0);
        EXPECT_TRUE(ids.insert(q.id).second) << "question id " << q.id << " twice in form set " << index;
      }
  }
}

}  // namespace
