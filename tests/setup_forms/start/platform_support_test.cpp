// The variables the start-up writes: "PlatformSupport" from the platform information
// record, the Android-support decision and the platform-flags message; its end-of-DXE
// refresh; the display flags and the display variables it keeps.
#include <gtest/gtest.h>

#include <numeric>

#include "forms_boot.h"
#include "lib/globals.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT8 kAndroidCapable = 10;  // info byte that allows Android support

// Info byte i holds 0x40 + i, so every copied byte names its source.
host::PlatformInfoOptions NumberedInfo() {
  host::PlatformInfoOptions info;
  for (size_t i = 0; i < info.record.size(); ++i) info.record[i] = static_cast<UINT8>(0x40 + i);
  return info;
}

std::vector<UINT8> StartAndRead(FormsBoot& boot, const std::u16string& name) {
  EXPECT_EQ(boot.Start(), EFI_SUCCESS);
  UINT32 attributes = 0;
  auto value = boot.Variable(name, nullptr, &attributes);
  EXPECT_TRUE(value.has_value()) << "variable missing";
  EXPECT_EQ(attributes, 6u) << "rebuilt every boot";
  return value.value_or(std::vector<UINT8>{});
}

TEST(PlatformSupport, CopiesThePlatformInformationByTheMap) {
  FormsBootOptions options;
  options.platformInfo = NumberedInfo();
  options.smmHandlers.platformFlag = 0x5A;
  FormsBoot boot(options);
  const std::vector<UINT8> support = StartAndRead(boot, u"PlatformSupport");
  ASSERT_EQ(support.size(), 39u);
  // support byte -> info byte; -1: stays 0.
  const int kSource[39] = {6,  7,  -1, -1, -1, -1, -1, 8,  0,  1,  -1, 2,  3,  -1, 4,  5,  9,  -2, 11, 12,
                           13, 14, 15, 16, 17, 18, 19, -3, 20, 21, 22, -1, 24, 25, 26, 28, 29, 30, -1};
  for (int i = 0; i < 39; ++i) {
    SCOPED_TRACE(i);
    if (kSource[i] >= 0) {
      EXPECT_EQ(support[i], 0x40 + kSource[i]);
    } else if (kSource[i] == -1) {
      EXPECT_EQ(support[i], 0);
    }
  }
  EXPECT_EQ(support[17], 1) << "Android support: capable, no feature code against it";
  EXPECT_EQ(support[27], 0x5A) << "byte 1 of the platform-flags answer";
}

TEST(PlatformSupport, WithoutPlatformInformationTheImageIsAllZero) {
  host::PlatformInfoOptions failing = NumberedInfo();
  failing.status = EFI_DEVICE_ERROR;
  const std::optional<host::PlatformInfoOptions> absentOrFailing[] = {std::nullopt, failing};
  for (const std::optional<host::PlatformInfoOptions>& info : absentOrFailing) {
    FormsBootOptions options;
    options.platformInfo = info;
    options.smmHandlers.platformFlag = 0x5A;
    FormsBoot boot(options);
    EXPECT_EQ(StartAndRead(boot, u"PlatformSupport"), std::vector<UINT8>(39, 0));
    EXPECT_TRUE(host::CurrentSmm().Messages().empty()) << "no message either";
  }
}

TEST(PlatformSupport, FailedPlatformFlagsMessageLeavesItsByteZero) {
  FormsBootOptions options;
  options.platformInfo = NumberedInfo();
  host::SmmOptions onlyFirstRange;
  onlyFirstRange.regionCount = 1;  // the first range is never lent out
  options.smm = onlyFirstRange;
  options.smmHandlers.platformFlag = 0x5A;
  FormsBoot boot(options);
  const std::vector<UINT8> support = StartAndRead(boot, u"PlatformSupport");
  EXPECT_EQ(support[27], 0);
  EXPECT_TRUE(host::CurrentSmm().Messages().empty());
}

struct AndroidCase {
  const char* name;
  UINT8 capable;
  std::u16string factoryConfig;
  std::optional<UINT8> androidSupport;
  UINT8 expected;
};

TEST(PlatformSupport, AndroidSupportFlag) {
  const AndroidCase cases[] = {
      {"not capable", 0, u"", std::nullopt, 0},
      {"capable", 1, u"", std::nullopt, 1},
      {"code cq rules it out", 1, u"abcqzz", std::nullopt, 0},
      {"code qV with the setting on", 1, u"qVxx", UINT8{1}, 0},
      {"code qV with the setting off", 1, u"qVxx", UINT8{0}, 1},
      {"setting on without code qV", 1, u"xxyy", UINT8{1}, 1},
      {"cq at an odd position does not count", 1, u"acqz", std::nullopt, 1},
  };
  for (const AndroidCase& c : cases) {
    SCOPED_TRACE(c.name);
    FormsBootOptions options;
    options.platformInfo = host::PlatformInfoOptions{};
    options.platformInfo->record[kAndroidCapable] = c.capable;
    FormsBoot boot(options);
    if (!c.factoryConfig.empty())
      boot.SetVariable(u"FactoryConfig", FactoryConfigImage(c.factoryConfig), 7, &FACTORY_DATA_GUID);
    if (c.androidSupport) boot.SetVariable(u"AndroidSupport", {*c.androidSupport});
    EXPECT_EQ(StartAndRead(boot, u"PlatformSupport")[17], c.expected);
  }
}

TEST(PlatformSupport, EndOfDxeRefreshCopiesTheLateBytesOnce) {
  FormsBootOptions options;
  options.platformInfo = NumberedInfo();
  FormsBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_EQ(boot.Variable(u"PlatformSupport")->at(31), 0) << "not known before end of DXE";

  host::PlatformInfoOptions& info = host::InstallPlatformInfo(*boot.platform, NumberedInfo());
  info.record[23] = 0x99;
  info.record[29] = 0x77;
  boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
  std::vector<UINT8> support = *boot.Variable(u"PlatformSupport");
  EXPECT_EQ(support[31], 0x99);
  EXPECT_EQ(support[36], 0x77);
  EXPECT_EQ(support[0], 0x46) << "other bytes kept";

  info.record[23] = 0x11;
  boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
  EXPECT_EQ(boot.Variable(u"PlatformSupport")->at(31), 0x99) << "the refresh runs once";
}

TEST(PlatformSupport, RefreshSkipsAVariableOfTheWrongSize) {
  FormsBootOptions options;
  options.platformInfo = NumberedInfo();
  FormsBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  boot.SetVariable(u"PlatformSupport", std::vector<UINT8>(38, 0xEE), 6);
  boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
  EXPECT_EQ(*boot.Variable(u"PlatformSupport"), std::vector<UINT8>(38, 0xEE));
}

TEST(DisplayFlags, SetupMemFlagsByteThreeFollowsHddOptions) {
  const std::pair<std::optional<std::vector<UINT8>>, UINT8> cases[] = {
      {std::nullopt, 0}, {std::vector<UINT8>{1, 0}, 0}, {std::vector<UINT8>{2, 0}, 1}, {std::vector<UINT8>{2}, 1}};
  for (const auto& [hddOptions, expected] : cases) {
    FormsBoot boot;
    if (hddOptions) boot.SetVariable(u"HddOptions", *hddOptions);
    std::vector<UINT8> flags = StartAndRead(boot, u"SetupMemFlags");
    std::vector<UINT8> want(6, 0);
    want[3] = expected;
    EXPECT_EQ(flags, want);
    EXPECT_EQ(boot.Variable(u"SetupMiscMemFlags"), std::vector<UINT8>(6, 0));
  }
}

TEST(DisplayFlags, SecurityMemFlagsCarryTheSpecialMode) {
  const std::pair<std::optional<bool>, UINT8> cases[] = {{std::nullopt, 0}, {false, 0}, {true, 1}};
  for (const auto& [mode, expected] : cases) {
    FormsBootOptions options;
    options.specialMode = mode;
    FormsBoot boot(options);
    std::vector<UINT8> want(11, 0);
    want[7] = expected;
    want[9] = 1;
    EXPECT_EQ(StartAndRead(boot, u"SecurityMemFlags"), want);
  }
}

TEST(DisplayFlags, DisplayVariablesAreKeptOnlyAtTheirSizeAndLeftoversAreReplaced) {
  FormsBoot boot;
  boot.SetVariable(u"MudAndSysIdsDisplay", {0x01, 0x02});            // right size, non-volatile: kept
  boot.SetVariable(u"PwDisplay", {1, 1, 1});                         // wrong size, non-volatile: replaced
  boot.SetVariable(u"SecurePlatformManagementDisplay", {7}, 6);      // too short, volatile: rewritten
  boot.SetVariable(u"SetupMiscMemFlags", {5, 5, 5, 5, 5, 5});        // a non-volatile leftover: replaced
  boot.SetVariable(u"PlatformSupport", std::vector<UINT8>(39, 0xEE));  // likewise
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  UINT32 supportAttributes = 0;
  const std::optional<std::vector<UINT8>> support = boot.Variable(u"PlatformSupport", nullptr, &supportAttributes);
  ASSERT_TRUE(support.has_value());
  EXPECT_NE(*support, std::vector<UINT8>(39, 0xEE));
  EXPECT_EQ(supportAttributes, 6u);
  struct Expected {
    const char16_t* name;
    std::vector<UINT8> data;
    UINT32 attributes;
  } expected[] = {
      {u"MudAndSysIdsDisplay", {0x01, 0x02}, 7},
      {u"PwDisplay", {0, 0}, 6},
      {u"SecurePlatformManagementDisplay", {0, 0, 0}, 6},
      {u"RestoreApplyDisplay", {0, 0, 0, 0}, 6},  // created when missing
      {u"SetupMiscMemFlags", std::vector<UINT8>(6, 0), 6},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::u16string(e.name).size());
    UINT32 attributes = 0;
    const std::optional<std::vector<UINT8>> data = boot.Variable(e.name, nullptr, &attributes);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, e.data);
    EXPECT_EQ(attributes, e.attributes);
  }
}

}  // namespace
