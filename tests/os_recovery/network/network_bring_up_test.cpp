// Bringing the recovery's interface up and down: selection, IPv4 settings, what is
// published and what is put back.
#include <gtest/gtest.h>

#include "os_recovery/run/recovery_steps.h"
#include "platform/host/network/network_platform.h"
#include "platform/host/network/recovery_config_service.h"
#include "tests/os_recovery/config/recovery_fixture.h"
#include "velk/os_recovery.h"

namespace {

using host::Ipv4;
using recovery_test::DownloadSettings;
using recovery_test::RecoveryTest;

constexpr UINT64 kTicksPerSecond = 10'000'000;

host::NetworkInterfaceOptions Nic(const std::string& name, bool mediaDetection, std::optional<double> linkUpAfter) {
  host::NetworkInterfaceOptions nic;
  nic.name = name;
  nic.mac[5] = static_cast<UINT8>(name.back());
  nic.mediaDetection = mediaDetection;
  nic.linkUpAfterSeconds = linkUpAfter;
  nic.lease = {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, {{10, 0, 0, 53}, {10, 0, 0, 54}}};
  return nic;
}

host::NetworkInterfaceOptions Wifi() {
  host::NetworkInterfaceOptions nic = Nic("wlan0", true, std::nullopt);
  nic.wireless = true;
  return nic;
}

class NetworkBringUpTest : public RecoveryTest {
 protected:
  NetworkBringUpTest() : settings(recovery_test::InstallDownloadSettings(*platform)) {}
  host::NetworkPlatform& Install(host::NetworkOptions options) { return host::InstallNetwork(*platform, options); }
  // Configuration flags byte 0 (bit 1: wireless allowed).
  void SetConfigFlags(UINT8 byte0) {
    host::RecoveryConfigOptions options;
    options.configFlags = std::array<UINT8, 8>{byte0, 0, 0, 0, 0, 0, 0, 0};
    host::InstallRecoveryConfig(*platform, options);
  }
  UINT64 Handle(host::NetworkPlatform& network, size_t i) {
    return reinterpret_cast<UINT64>(network.Interfaces()[i]->Handle());
  }
  // Brings up, checks the status and the time spent waiting (seconds), shuts down.
  void ExpectBringUp(EFI_STATUS expected, double minSeconds, double maxSeconds) {
    const UINT64 start = platform->Now();
    EXPECT_EQ(RecoveryNetworkBringUp(TRUE), expected);
    const double waited = double(platform->Now() - start) / kTicksPerSecond;
    EXPECT_GE(waited, minSeconds);
    EXPECT_LE(waited, maxSeconds);
  }

  DownloadSettings& settings;
};

TEST_F(NetworkBringUpTest, DhcpIsAppliedAndThePreviousStaticSetupComesBack) {
  host::NetworkInterfaceOptions nic = Nic("eth0", true, 0.0);
  nic.policy = Ip4Config2PolicyStatic;
  nic.manualAddress = {192, 168, 5, 10};
  nic.manualMask = {255, 255, 255, 0};
  nic.gateways = {{192, 168, 5, 1}};
  nic.dnsServers = {{192, 168, 5, 2}};
  auto& network = Install({{nic}});
  host::NetworkInterface& eth0 = *network.Interfaces()[0];
  settings.bytes[NetworkSettingUseDhcpDns] = 0;

  ExpectBringUp(EFI_SUCCESS, 0, 1);
  EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyDhcp);
  EXPECT_EQ(settings.strings[NetworkSettingDnsServers], "10.0.0.53,10.0.0.54");
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(network, 0));
  EXPECT_EQ(Pcd(PCD_RECOVERY_UNMANAGED, true), 1u);          // "OsRecoveryNeeded" absent
  EXPECT_EQ(Pcd(PCD_RECOVERY_WIRELESS_ALLOWED, false), 1u);  // flags unreadable
  EXPECT_FALSE(Variable(u"SuppressNetworkConfigBackup", NETWORK_CONFIG_BACKUP_GUID));
  EXPECT_EQ(eth0.AddressInfoCloses(), 1u);
  EXPECT_EQ(eth0.LiveChildren(), 0u);
  EXPECT_EQ(network.StackStarts(), 1u);

  EXPECT_EQ(RecoveryNetworkBringUp(FALSE), EFI_SUCCESS);
  EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyStatic);
  EXPECT_EQ(eth0.ManualAddress(), (Ipv4{192, 168, 5, 10}));
  EXPECT_EQ(eth0.ManualMask(), (Ipv4{255, 255, 255, 0}));
  EXPECT_EQ(eth0.Gateways(), (std::vector<Ipv4>{{192, 168, 5, 1}}));
  EXPECT_EQ(eth0.DnsServers(), (std::vector<Ipv4>{{192, 168, 5, 2}}));
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), 0u);
  EXPECT_FALSE(Variable(u"SuppressNetworkConfigBackup", NETWORK_CONFIG_BACKUP_GUID));

  // The network stack is started once per boot; a bring-up that was not shut down does
  // not make the recovery's settings the ones restored.
  ExpectBringUp(EFI_SUCCESS, 0, 1);
  ExpectBringUp(EFI_SUCCESS, 0, 1);
  EXPECT_EQ(network.StackStarts(), 1u);
  RecoveryNetworkBringUp(FALSE);
  EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyStatic);
  EXPECT_EQ(eth0.ManualAddress(), (Ipv4{192, 168, 5, 10}));
}

TEST_F(NetworkBringUpTest, DhcpDnsServersAreOnlyPassedWhenAsked) {
  host::NetworkInterfaceOptions nic = Nic("eth0", false, std::nullopt);
  nic.lease.dnsServers = {{1, 2, 3, 4}};
  Install({{nic}});
  ExpectBringUp(EFI_SUCCESS, 0, 1);
  EXPECT_FALSE(settings.strings.count(NetworkSettingDnsServers));  // setting 19 has no value
  RecoveryNetworkBringUp(FALSE);

  settings.bytes[NetworkSettingUseDhcpDns] = 0;
  ExpectBringUp(EFI_SUCCESS, 0, 1);
  EXPECT_EQ(settings.strings[NetworkSettingDnsServers], "1.2.3.4");
  RecoveryNetworkBringUp(FALSE);
}

TEST_F(NetworkBringUpTest, StaticSettingsAreApplied) {
  auto& network = Install({{Nic("eth0", true, 0.0)}});
  host::NetworkInterface& eth0 = *network.Interfaces()[0];
  settings.bytes[NetworkSettingStaticIp] = 1;
  settings.strings = {{NetworkSettingStaticAddress, "10.1.2.3/24"},
                      {NetworkSettingStaticMask, "255.255.255.0"},
                      {NetworkSettingStaticGateway, "10.1.2.1"}};
  ExpectBringUp(EFI_SUCCESS, 0, 1);
  EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyStatic);
  EXPECT_EQ(eth0.ManualAddress(), (Ipv4{10, 1, 2, 3}));
  EXPECT_EQ(eth0.ManualMask(), (Ipv4{255, 255, 255, 0}));
  EXPECT_EQ(eth0.Gateways(), (std::vector<Ipv4>{{10, 1, 2, 1}}));
  RecoveryNetworkBringUp(FALSE);
  EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyDhcp);
}

TEST_F(NetworkBringUpTest, BadStaticSettingsEndTheBringUpAndChangeNothing) {
  struct Case {
    std::map<UINT32, std::string> strings;
    std::vector<UINT32> nullStrings;
    EFI_STATUS status;
  } const cases[] = {
      {{{20, "10.0.0.255"}, {21, "255.255.255.0"}, {22, "10.0.0.1"}}, {}, NETWORK_STATUS_BAD_HOST_ADDRESS},
      {{{20, "10.0.0.5"}, {21, "255.0.255.0"}, {22, "10.0.0.1"}}, {}, NETWORK_STATUS_BAD_MASK},
      {{{20, "10.0.0.5"}, {21, "255.255.255.0"}, {22, "10.0.1.1"}}, {}, NETWORK_STATUS_GATEWAY_OTHER_NET},
      {{{20, "10.1.2"}, {21, "255.255.255.0"}, {22, "10.0.0.1"}}, {}, NETWORK_STATUS_BAD_ADDRESS_TEXT},
      {{{20, "10.0.0.5"}, {21, "255.255.255.0/33"}, {22, "10.0.0.1"}}, {}, NETWORK_STATUS_BAD_ADDRESS_TEXT},
      {{{20, "10.0.0.5"}, {21, "255.255.255.0"}}, {}, EFI_NOT_FOUND},         // the gateway has no value
      {{{20, "10.0.0.5"}, {22, "10.0.0.1"}}, {21}, NETWORK_STATUS_BAD_MASK},  // no string: mask 0
  };
  for (const Case& c : cases) {
    Restart();
    DownloadSettings& s = recovery_test::InstallDownloadSettings(*platform);
    auto& network = Install({{Nic("eth0", true, 0.0)}});
    host::NetworkInterface& eth0 = *network.Interfaces()[0];
    s.bytes[NetworkSettingStaticIp] = 1;
    s.strings = c.strings;
    s.nullStrings = c.nullStrings;
    EXPECT_EQ(RecoveryNetworkBringUp(TRUE), c.status);
    EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyDhcp);
    EXPECT_EQ(eth0.AddressInfoCloses(), 1u);
    EXPECT_FALSE(Variable(u"SuppressNetworkConfigBackup", NETWORK_CONFIG_BACKUP_GUID));
    RecoveryNetworkBringUp(FALSE);
    EXPECT_EQ(eth0.Policy(), Ip4Config2PolicyDhcp);
  }
}

TEST_F(NetworkBringUpTest, AnInterfaceWithoutLinkIsWaitedForThenPassedOver) {
  auto& network = Install({{Nic("eth0", true, std::nullopt), Nic("eth1", false, std::nullopt)}});
  ExpectBringUp(EFI_SUCCESS, 33, 33.5);  // 11 tries of 3 seconds on eth0
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(network, 1));
  RecoveryNetworkBringUp(FALSE);
}

TEST_F(NetworkBringUpTest, ALinkThatComesUpWhileWaitingIsTaken) {
  // The adapter's own media state is asked while waiting; without one, the managed network's.
  for (bool adapterInfo : {true, false}) {
    Restart();
    recovery_test::InstallDownloadSettings(*platform);
    host::NetworkInterfaceOptions waited = Nic("eth1", true, 10.0);
    waited.adapterInfo = adapterInfo;
    auto& network = Install({{Nic("eth0", false, 0.0), waited, Nic("eth2", true, 0.0)}});
    const size_t poolBefore = platform->OutstandingPoolAllocations();
    ExpectBringUp(EFI_SUCCESS, 10, 10.5);
    EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(network, 1));
    EXPECT_EQ(network.Interfaces()[1]->MediaStateQueries() > 0, adapterInfo);
    EXPECT_EQ(network.Interfaces()[1]->LiveChildren(), 0u);
    RecoveryNetworkBringUp(FALSE);
    EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore);  // saved configuration and queries freed
  }
}

TEST_F(NetworkBringUpTest, WirelessNotAllowedStandsTheServiceDown) {
  SetConfigFlags(0);  // bit 1 clear
  auto& network = Install({{Nic("eth0", true, std::nullopt), Wifi()}, true, host::WirelessConnectOptions{}});
  ExpectBringUp(NETWORK_STATUS_NO_USABLE_INTERFACE, 66, 67);
  EXPECT_TRUE(network.ConnectCalls().empty());
  EXPECT_EQ(network.StandDowns(), 1u);
  EXPECT_EQ(network.EnableCalls(), std::vector<bool>{false});
  RecoveryNetworkBringUp(FALSE);
  EXPECT_EQ(network.EnableCalls(), (std::vector<bool>{false, true}));

  // With an interface that cannot tell its link, that one is used.
  Restart();
  recovery_test::InstallDownloadSettings(*platform);
  SetConfigFlags(0);
  auto& second = Install({{Nic("eth0", true, std::nullopt), Wifi(), Nic("eth2", false, std::nullopt)},
                          true,
                          host::WirelessConnectOptions{}});
  EXPECT_EQ(RecoveryNetworkBringUp(TRUE), EFI_SUCCESS);
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(second, 2));
  EXPECT_EQ(Pcd(PCD_RECOVERY_WIRELESS_ALLOWED, false), 0u);
  EXPECT_TRUE(second.ConnectCalls().empty());
  RecoveryNetworkBringUp(FALSE);
}

TEST_F(NetworkBringUpTest, WirelessIsConnectedWhenNoWiredLinkExists) {
  SetConfigFlags(RECOVERY_FLAG_WIRELESS_ALLOWED);
  SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, 7, {1});
  auto& network = Install({{Nic("eth0", true, std::nullopt), Wifi()}, true, host::WirelessConnectOptions{}});
  EXPECT_EQ(RecoveryNetworkBringUp(TRUE), EFI_SUCCESS);
  EXPECT_EQ(network.ConnectCalls(), std::vector<bool>{false});  // managed recovery
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(network, 1));
  EXPECT_EQ(Pcd(PCD_RECOVERY_WIRELESS_IN_USE, true), 1u);
  EXPECT_EQ(Pcd(PCD_RECOVERY_UNMANAGED, true), 0u);
  EXPECT_EQ(network.StandDowns(), 0u);
  RecoveryNetworkBringUp(FALSE);
}

TEST_F(NetworkBringUpTest, AFailedWirelessConnectionEndsTheSearch) {
  SetConfigFlags(RECOVERY_FLAG_WIRELESS_ALLOWED);
  auto& network = Install({{Nic("eth0", true, std::nullopt), Wifi(), Nic("eth2", false, std::nullopt)},
                           true,
                           host::WirelessConnectOptions{false}});
  EXPECT_EQ(RecoveryNetworkBringUp(TRUE), EFI_SUCCESS);  // the fallback found before the attempt
  EXPECT_EQ(network.ConnectCalls(), std::vector<bool>{true});
  EXPECT_EQ(Pcd(PCD_RECOVERY_INTERFACE_HANDLE, false), Handle(network, 2));
  EXPECT_EQ(Pcd(PCD_RECOVERY_WIRELESS_IN_USE, true), 0u);
  RecoveryNetworkBringUp(FALSE);
}

TEST_F(NetworkBringUpTest, NoInterfaceAtAll) {
  auto& network = Install({});
  EXPECT_EQ(RecoveryNetworkBringUp(TRUE), NETWORK_STATUS_NO_INTERFACE);
  EXPECT_EQ(RecoveryNetworkBringUp(FALSE), EFI_SUCCESS);
  EXPECT_EQ(network.StackStarts(), 1u);
}

}  // namespace
