// Reading the configuration records, the flags, and building the download URL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/pool.h"
#include "os_recovery/run/recovery_steps.h"
#include "platform/host/network/recovery_config_service.h"
#include "recovery_fixture.h"

namespace {

using recovery_test::RecoveryTest;

host::RecoveryConfigOptions TwoRecords() {
  host::RecoveryConfigOptions options;
  options.agentSource = {std::vector<UINT8>(256, 0xA1), u"agent", u"s3cret", u"https://agents.example/rk"};
  // A character above 0xFF keeps only its low byte.
  options.imageSource = {{1, 2, 3}, u"img\u0141", u"pw", u"http://images.example/os"};
  return options;
}

class ConfigRecordTest : public RecoveryTest {};

TEST_F(ConfigRecordTest, RecordsAreConvertedAndEveryBufferIsFreed) {
  host::InstallRecoveryConfig(*platform, TwoRecords());
  const size_t poolBefore = platform->OutstandingPoolAllocations();

  RECOVERY_SOURCE_SETTINGS agent;
  ASSERT_EQ(ReadRecoveryConfigRecord(1, &agent), EFI_SUCCESS);
  EXPECT_STREQ(agent.UserName, "agent");
  EXPECT_STREQ(agent.Password, "s3cret");
  EXPECT_STREQ(agent.ImageSourceUrl, "https://agents.example/rk");
  EXPECT_EQ(agent.SigningKey[0], 0xA1);
  EXPECT_EQ(agent.SigningKey[255], 0xA1);

  RECOVERY_SOURCE_SETTINGS image;
  ASSERT_EQ(ReadRecoveryConfigRecord(2, &image), EFI_SUCCESS);
  EXPECT_STREQ(image.UserName, "imgA");
  EXPECT_STREQ(image.ImageSourceUrl, "http://images.example/os");
  EXPECT_EQ(image.SigningKey[2], 3);
  EXPECT_EQ(image.SigningKey[3], 0);

  // Only the driver's own three strings per record remain.
  EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore + 6);
  FreeRecoverySourceSettings(&agent);
  FreeRecoverySourceSettings(&image);
  EXPECT_EQ(agent.Password, nullptr);
  EXPECT_EQ(agent.UserName, nullptr);
  EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore);
}

TEST_F(ConfigRecordTest, ThePasswordIsZeroedBeforeItIsFreed) {
  host::InstallRecoveryConfig(*platform, TwoRecords());
  const std::vector<UINT8> ascii = {'s', '3', 'c', 'r'};
  const std::vector<UINT8> wide = {'s', 0, '3', 0};
  for (const auto& prefix : {ascii, wide}) {
    recovery_test::FreedSecretWatch watch(*platform, prefix);
    RECOVERY_SOURCE_SETTINGS settings;
    ASSERT_EQ(ReadRecoveryConfigRecord(1, &settings), EFI_SUCCESS);
    FreeRecoverySourceSettings(&settings);
    EXPECT_EQ(watch.Hits(), 0u);
  }
}

TEST_F(ConfigRecordTest, BadRequestsAndAMissingServiceAreErrors) {
  RECOVERY_SOURCE_SETTINGS settings;
  EXPECT_EQ(ReadRecoveryConfigRecord(1, &settings), EFI_NOT_FOUND);  // LocateProtocol's status
  host::InstallRecoveryConfig(*platform, TwoRecords());
  EXPECT_EQ(ReadRecoveryConfigRecord(3, &settings), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadRecoveryConfigRecord(0, &settings), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReadRecoveryConfigRecord(1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigRecordTest, AllocationFailuresLeakNothing) {
  host::InstallRecoveryConfig(*platform, TwoRecords());
  // The record buffer, the service's three strings, then the driver's three copies.
  for (size_t failAt = 0; failAt < 7; ++failAt) {
    const size_t poolBefore = platform->OutstandingPoolAllocations();
    platform->FailAllocationAfter(failAt);
    RECOVERY_SOURCE_SETTINGS settings;
    EXPECT_EQ(ReadRecoveryConfigRecord(1, &settings), EFI_OUT_OF_RESOURCES) << failAt;
    platform->FailAllocationAfter(std::nullopt);
    EXPECT_EQ(settings.UserName, nullptr);
    EXPECT_EQ(settings.Password, nullptr);
    EXPECT_EQ(settings.ImageSourceUrl, nullptr);
    EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore) << failAt;
  }
}

TEST_F(ConfigRecordTest, DownloadUrlCarriesTheCredentials) {
  struct Case {
    const char* url;
    const char* user;
    const char* password;
    EFI_STATUS status;
    const char* expected;
  } const cases[] = {
      {"https://host/path", "user", "pw", EFI_SUCCESS, "https://user:pw@host/path"},
      {"http://host/", "", "pw", EFI_SUCCESS, "http://host/"},  // no user: the password stays out
      {"ftp://host", "user", "", EFI_SUCCESS, "ftp://user:@host"},
      {"http://host", "", "", EFI_SUCCESS, "http://host"},
      {"HTTPS://host", "user", "pw", EFI_UNSUPPORTED, nullptr},  // schemes are case-sensitive
      {"file://host", "", "", EFI_UNSUPPORTED, nullptr},
      {"https:/host", "", "", EFI_UNSUPPORTED, nullptr},
      {"", "", "", EFI_UNSUPPORTED, nullptr},
  };
  for (const Case& c : cases) {
    RECOVERY_SOURCE_SETTINGS settings = {};
    settings.ImageSourceUrl = const_cast<CHAR8*>(c.url);
    settings.UserName = const_cast<CHAR8*>(c.user);
    settings.Password = const_cast<CHAR8*>(c.password);
    CHAR8* url = nullptr;
    ASSERT_EQ(BuildDownloadUrl(&settings, &url), c.status) << c.url;
    if (c.expected == nullptr) {
      EXPECT_EQ(url, nullptr);
      continue;
    }
    EXPECT_STREQ(url, c.expected);
    FreePool(url);
  }
}

TEST_F(ConfigRecordTest, ConfigurationFlagsAreTheLowFourBytes) {
  UINT32 flags = 0xFFFFFFFF;
  EXPECT_EQ(ReadRecoveryConfigFlags(&flags), EFI_NOT_FOUND);
  EXPECT_EQ(flags, 0u);

  host::RecoveryConfigOptions options;
  auto& service = host::InstallRecoveryConfig(*platform, options);
  EXPECT_TRUE(EFI_ERROR(ReadRecoveryConfigFlags(&flags)));  // the service has no flags to give

  service.Options().configFlags = std::array<UINT8, 8>{0x0E, 0x21, 0, 0x80, 9, 9, 9, 9};
  ASSERT_EQ(ReadRecoveryConfigFlags(&flags), EFI_SUCCESS);
  EXPECT_EQ(flags, 0x8000210Eu);
}

}  // namespace
