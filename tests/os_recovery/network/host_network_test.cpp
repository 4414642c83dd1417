// The host network interfaces as any UEFI client reaches them: the IPv4 configuration's
// size queries and write rules, and managed-network children.
#include <gtest/gtest.h>

#include "platform/host/network/network_platform.h"
#include "tests/os_recovery/config/recovery_fixture.h"
#include "uefi/protocol/managed_network.h"

namespace {

using recovery_test::RecoveryTest;

class HostNetworkTest : public RecoveryTest {
 protected:
  HostNetworkTest() {
    host::NetworkInterfaceOptions nic;
    nic.lease = {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, {{10, 0, 0, 53}}};
    nic.linkUpAfterSeconds = 2.0;
    network = &host::InstallNetwork(*platform, {{nic}});
    handle = network->Interfaces()[0]->Handle();
    EXPECT_EQ(platform->BootServices()->HandleProtocol(handle, &EFI_IP4_CONFIG2_PROTOCOL_GUID,
                                                       reinterpret_cast<VOID**>(&ip4)),
              EFI_SUCCESS);
  }
  host::NetworkPlatform* network;
  EFI_HANDLE handle;
  EFI_IP4_CONFIG2_PROTOCOL* ip4 = nullptr;
};

TEST_F(HostNetworkTest, Ip4ConfigFollowsTheUefiRules) {
  UINTN size = 0;
  ASSERT_EQ(ip4->GetData(ip4, Ip4Config2DataTypeInterfaceInfo, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO));
  EFI_IP4_CONFIG2_INTERFACE_INFO info;
  ASSERT_EQ(ip4->GetData(ip4, Ip4Config2DataTypeInterfaceInfo, &size, &info), EFI_SUCCESS);
  EXPECT_EQ(info.StationAddress.Addr[3], 5);  // the DHCP lease

  EFI_IP4_CONFIG2_MANUAL_ADDRESS manual = {{{10, 0, 0, 9}}, {{255, 255, 255, 0}}};
  EXPECT_EQ(ip4->SetData(ip4, Ip4Config2DataTypeManualAddress, sizeof(manual), &manual), EFI_WRITE_PROTECTED);
  UINT32 policy = 7;
  EXPECT_EQ(ip4->SetData(ip4, Ip4Config2DataTypePolicy, sizeof(policy), &policy), EFI_INVALID_PARAMETER);
  policy = Ip4Config2PolicyStatic;
  ASSERT_EQ(ip4->SetData(ip4, Ip4Config2DataTypePolicy, sizeof(policy), &policy), EFI_SUCCESS);
  EXPECT_EQ(ip4->SetData(ip4, Ip4Config2DataTypeManualAddress, 4, &manual), EFI_BAD_BUFFER_SIZE);
  ASSERT_EQ(ip4->SetData(ip4, Ip4Config2DataTypeManualAddress, sizeof(manual), &manual), EFI_SUCCESS);
  size = 0;
  EXPECT_EQ(ip4->GetData(ip4, Ip4Config2DataTypeGateway, &size, nullptr), EFI_NOT_FOUND);  // none set yet
  size = sizeof(info);
  ASSERT_EQ(ip4->GetData(ip4, Ip4Config2DataTypeInterfaceInfo, &size, &info), EFI_SUCCESS);
  EXPECT_EQ(info.StationAddress.Addr[3], 9);
}

TEST_F(HostNetworkTest, ChildrenReportTheMediaStateAndGoAway) {
  EFI_SERVICE_BINDING_PROTOCOL* binding = nullptr;
  ASSERT_EQ(platform->BootServices()->HandleProtocol(handle, &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID,
                                                     reinterpret_cast<VOID**>(&binding)),
            EFI_SUCCESS);
  EFI_HANDLE child = nullptr;
  ASSERT_EQ(binding->CreateChild(binding, &child), EFI_SUCCESS);
  EFI_MANAGED_NETWORK_PROTOCOL* mnp = nullptr;
  ASSERT_EQ(platform->BootServices()->HandleProtocol(child, &EFI_MANAGED_NETWORK_PROTOCOL_GUID,
                                                     reinterpret_cast<VOID**>(&mnp)),
            EFI_SUCCESS);
  EFI_SIMPLE_NETWORK_MODE mode;
  EXPECT_EQ(mnp->GetModeData(mnp, nullptr, &mode), EFI_NOT_STARTED);
  EXPECT_TRUE(mode.MediaPresentSupported);
  EXPECT_FALSE(mode.MediaPresent);
  platform->AdvanceTime(2 * 10'000'000);
  mnp->GetModeData(mnp, nullptr, &mode);
  EXPECT_TRUE(mode.MediaPresent);  // the link came up after 2 seconds

  EXPECT_EQ(network->Interfaces()[0]->LiveChildren(), 1u);
  EXPECT_EQ(binding->DestroyChild(binding, child), EFI_SUCCESS);
  EXPECT_EQ(binding->DestroyChild(binding, child), EFI_UNSUPPORTED);
  EXPECT_EQ(network->Interfaces()[0]->LiveChildren(), 0u);
  EXPECT_NE(platform->BootServices()->HandleProtocol(child, &EFI_MANAGED_NETWORK_PROTOCOL_GUID,
                                                     reinterpret_cast<VOID**>(&mnp)),
            EFI_SUCCESS);
}

}  // namespace
