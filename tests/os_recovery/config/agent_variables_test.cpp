// The volatile variables handed to the recovery agent.
#include <gtest/gtest.h>

#include <string>

#include "os_recovery/run/recovery_steps.h"
#include "platform/host/network/recovery_config_service.h"
#include "platform/host/variables/variable_store.h"
#include "recovery_fixture.h"
#include "velk/recovery_config.h"

namespace {

using recovery_test::Calls;
using recovery_test::RecoveryTest;


std::vector<UINT8> Bytes(const std::string& text) {
  std::vector<UINT8> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

class AgentVariablesTest : public RecoveryTest {
 protected:
  AgentVariablesTest() {
    key[0] = 0x5A;
    key[255] = 0xA5;
    record.ImageSourceUrl = const_cast<CHAR8*>("https://img/os");
    record.UserName = const_cast<CHAR8*>("bob");
    record.Password = const_cast<CHAR8*>("hunter2");
    std::copy(std::begin(key), std::end(key), record.SigningKey);
  }
  std::optional<std::vector<UINT8>> Agent(const std::u16string& name) {
    return Variable(name, RECOVERY_AGENT_CONFIG_GUID);
  }

  UINT8 key[256] = {};
  RECOVERY_SOURCE_SETTINGS record = {};
};

TEST_F(AgentVariablesTest, RecordFlagsAndManagedStateAreHandedOn) {
  host::RecoveryConfigOptions options;
  options.configFlags = std::array<UINT8, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44};
  options.triggerFlags = std::array<UINT8, 8>{0xFF, 0, 0, 0, 0x01, 0x02, 0x03, 0x04};
  host::InstallRecoveryConfig(*platform, options);
  SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, 7, {3});

  ASSERT_EQ(WriteAgentVariables(RecoveryTriggerUser, &record), EFI_SUCCESS);
  EXPECT_EQ(Agent(u"OsRecoveryOSImageSrc"), Bytes("https://img/os"));
  EXPECT_EQ(Agent(u"OsRecoveryUsername"), Bytes("bob"));
  EXPECT_EQ(Agent(u"OsRecoveryPassword"), Bytes("hunter2"));
  EXPECT_EQ(Agent(u"OsRecoveryImageSign"), std::vector<UINT8>(std::begin(key), std::end(key)));
  EXPECT_EQ(Agent(u"OsRecoveryManaged"), std::vector<UINT8>{3});
  EXPECT_EQ(Agent(u"OsRecoveryTriggerFlags"), (std::vector<UINT8>{1, 2, 3, 4}));  // managed: written
  EXPECT_EQ(Agent(u"OsRecoveryConfigFlags"), (std::vector<UINT8>{0x11, 0x22, 0x33, 0x44}));
  // Volatile: gone at the next boot.
  platform->Variables().StartNewBoot();
  EXPECT_FALSE(Agent(u"OsRecoveryPassword"));
  EXPECT_TRUE(Calls().logErrors.empty());
}

TEST_F(AgentVariablesTest, TriggerFlagsOnlyForManagedOrApplicationRecoveries) {
  host::RecoveryConfigOptions options;
  options.triggerFlags = std::array<UINT8, 8>{0, 0, 0, 0, 7, 0, 0, 0};
  host::InstallRecoveryConfig(*platform, options);

  ASSERT_EQ(WriteAgentVariables(RecoveryTriggerBootFailure, &record), EFI_SUCCESS);
  EXPECT_EQ(Agent(u"OsRecoveryManaged"), std::vector<UINT8>{0});  // "OsRecoveryNeeded" absent
  EXPECT_FALSE(Agent(u"OsRecoveryTriggerFlags"));
  EXPECT_EQ(Agent(u"OsRecoveryConfigFlags"), std::vector<UINT8>(4, 0));  // unreadable: 0

  ASSERT_EQ(WriteAgentVariables(RecoveryTriggerApplication, &record), EFI_SUCCESS);
  EXPECT_EQ(Agent(u"OsRecoveryTriggerFlags"), (std::vector<UINT8>{7, 0, 0, 0}));
}

TEST_F(AgentVariablesTest, EmptyStringsAreLeftOutAndWorkWithoutTheService) {
  record.UserName = const_cast<CHAR8*>("");
  record.Password = const_cast<CHAR8*>("");
  ASSERT_EQ(WriteAgentVariables(RecoveryTriggerApplication, &record), EFI_SUCCESS);
  EXPECT_TRUE(Agent(u"OsRecoveryOSImageSrc"));
  EXPECT_FALSE(Agent(u"OsRecoveryUsername"));
  EXPECT_FALSE(Agent(u"OsRecoveryPassword"));
  EXPECT_EQ(Agent(u"OsRecoveryTriggerFlags"), std::vector<UINT8>(4, 0));
  EXPECT_EQ(Agent(u"OsRecoveryConfigFlags"), std::vector<UINT8>(4, 0));
}

TEST_F(AgentVariablesTest, FailoverEntriesFollowTheMask) {
  host::RecoveryConfigOptions options;
  options.failover[1] = {"https://one/", "user1", "pass1"};
  options.failover[15] = {"https://fifteen/", std::nullopt, "p15"};  // hands out no user name
  host::InstallRecoveryConfig(*platform, options);
  const size_t poolBefore = platform->OutstandingPoolAllocations();

  {
    recovery_test::FreedSecretWatch watch(*platform, {'p', 'a', 's'});  // the password leaves no copy behind
    ASSERT_EQ(WriteAgentVariables(RecoveryTriggerApplication, &record), EFI_SUCCESS);
    EXPECT_EQ(watch.Hits(), 0u);
  }
  EXPECT_EQ(Agent(u"OsRecoveryOSImageSrcFailover1"), Bytes("https://one/"));
  EXPECT_EQ(Agent(u"OsRecoveryUsernameFailover1"), Bytes("user1"));
  EXPECT_EQ(Agent(u"OsRecoveryPasswordFailover1"), Bytes("pass1"));
  EXPECT_EQ(Agent(u"OsRecoveryOSImageSrcFailover15"), Bytes("https://fifteen/"));
  EXPECT_FALSE(Agent(u"OsRecoveryUsernameFailover15"));
  EXPECT_EQ(Agent(u"OsRecoveryPasswordFailover15"), Bytes("p15"));
  for (const char16_t* name : {u"OsRecoveryOSImageSrcFailover2", u"OsRecoveryOSImageSrcFailover01",
                               u"OsRecoveryOSImageSrcFailover14", u"OsRecoveryOSImageSrcFailover0"})
    EXPECT_FALSE(Agent(name)) << std::string(name, name + std::char_traits<char16_t>::length(name));
  EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore);  // entries and their strings freed
}

TEST_F(AgentVariablesTest, AWriteFailureIsLoggedAndReturned) {
  host::InstallRecoveryConfig(*platform, {});
  std::string huge = "https://" + std::string(70 * 1024, 'x');  // beyond the largest variable
  record.ImageSourceUrl = huge.data();
  EXPECT_TRUE(EFI_ERROR(WriteAgentVariables(RecoveryTriggerApplication, &record)));
  EXPECT_EQ(Calls().logErrors, std::vector<UINT8>{4});
  EXPECT_FALSE(Agent(u"OsRecoveryConfigFlags"));  // the first failure stops the writes
}

}  // namespace
