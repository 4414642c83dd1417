// The IPv4 configuration of the recovery's interface: saving what was there, applying the
// recovery's settings, and putting the saved configuration back afterwards.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "os_recovery/network/internal.h"
#include "os_recovery/network/ipv4_text.h"
#include "uefi/protocol/ip4_config2.h"
#include "velk/recovery_network.h"

namespace {

constexpr UINT32 kNothingSaved = 2;

struct SAVED_IPV4_CONFIG {
  UINTN Generation;  // the boot (lib generation) the buffers belong to
  EFI_IP4_CONFIG2_PROTOCOL* Config;
  UINT32 Policy;  // kNothingSaved when nothing is held
  EFI_IP4_CONFIG2_INTERFACE_INFO* InterfaceInfo;
  VOID* Gateway;
  UINTN GatewaySize;
  VOID* DnsServer;
  UINTN DnsServerSize;
};
constinit SAVED_IPV4_CONFIG mSavedIpv4 = {0, nullptr, kNothingSaved, nullptr, nullptr, 0, nullptr, 0};

// GetData with the usual size query into a new pool buffer.
EFI_STATUS GetConfigData(EFI_IP4_CONFIG2_PROTOCOL* Config, EFI_IP4_CONFIG2_DATA_TYPE Type, VOID** Data, UINTN* Size) {
  *Data = nullptr;
  *Size = 0;
  EFI_STATUS status = Config->GetData(Config, Type, Size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_SUCCESS;
  *Data = AllocateZeroPool(*Size);
  if (*Data == nullptr) return EFI_OUT_OF_RESOURCES;
  status = Config->GetData(Config, Type, Size, *Data);
  if (EFI_ERROR(status)) {
    FreePool(*Data);
    *Size = 0;
  }
  return status;
}

// What an earlier boot saved is gone with that boot's memory.
VOID ForgetSavedIpv4() {
  if (mSavedIpv4.Generation == gLibGeneration) {
    FreePool(mSavedIpv4.InterfaceInfo);
    FreePool(mSavedIpv4.Gateway);
    FreePool(mSavedIpv4.DnsServer);
  }
  mSavedIpv4 = {gLibGeneration, nullptr, kNothingSaved, nullptr, nullptr, 0, nullptr, 0};
}

VOID SaveIpv4(EFI_IP4_CONFIG2_PROTOCOL* Config) {
  ForgetSavedIpv4();
  UINT32 policy = kNothingSaved;
  UINTN size = sizeof(policy);
  if (EFI_ERROR(Config->GetData(Config, Ip4Config2DataTypePolicy, &size, &policy))) return;
  mSavedIpv4.Config = Config;
  mSavedIpv4.Policy = policy;
  VOID* info = nullptr;
  if (!EFI_ERROR(GetConfigData(Config, Ip4Config2DataTypeInterfaceInfo, &info, &size)))
    mSavedIpv4.InterfaceInfo = static_cast<EFI_IP4_CONFIG2_INTERFACE_INFO*>(info);
  GetConfigData(Config, Ip4Config2DataTypeGateway, &mSavedIpv4.Gateway, &mSavedIpv4.GatewaySize);
  GetConfigData(Config, Ip4Config2DataTypeDnsServer, &mSavedIpv4.DnsServer, &mSavedIpv4.DnsServerSize);
}

// A manual address may still be under duplicate-address detection: that is not a failure.
EFI_STATUS SetConfigData(EFI_IP4_CONFIG2_PROTOCOL* Config, EFI_IP4_CONFIG2_DATA_TYPE Type, UINTN Size, VOID* Data) {
  const EFI_STATUS status = Config->SetData(Config, Type, Size, Data);
  return status == EFI_NOT_READY ? EFI_SUCCESS : status;
}

// A static address setting; a setting that comes without a string leaves the address 0.
EFI_STATUS ReadAddressSetting(NETWORK_DOWNLOAD_PROTOCOL* Download, UINT32 Id, EFI_IPv4_ADDRESS* Address) {
  ZeroMem(Address, sizeof(*Address));
  CHAR8* text = nullptr;
  const EFI_STATUS status = Download->GetSetting(Download, Id, &text);
  if (EFI_ERROR(status)) {
    FreePool(text);
    return status;
  }
  if (text == nullptr) return EFI_SUCCESS;
  const EFI_STATUS parsed = ParseIpv4Text(text, Address);
  FreePool(text);
  return EFI_ERROR(parsed) ? NETWORK_STATUS_BAD_ADDRESS_TEXT : EFI_SUCCESS;
}

EFI_STATUS ApplyStaticIpv4(EFI_IP4_CONFIG2_PROTOCOL* Config, NETWORK_DOWNLOAD_PROTOCOL* Download) {
  EFI_IPv4_ADDRESS address, mask, gateway;
  EFI_STATUS status = ReadAddressSetting(Download, NetworkSettingStaticAddress, &address);
  if (!EFI_ERROR(status)) status = ReadAddressSetting(Download, NetworkSettingStaticMask, &mask);
  if (!EFI_ERROR(status)) status = ReadAddressSetting(Download, NetworkSettingStaticGateway, &gateway);
  if (!EFI_ERROR(status)) status = CheckStaticIpv4(address, mask, gateway);
  if (EFI_ERROR(status)) return status;

  EFI_IP4_CONFIG2_POLICY policy = Ip4Config2PolicyStatic;
  status = SetConfigData(Config, Ip4Config2DataTypePolicy, sizeof(policy), &policy);
  EFI_IP4_CONFIG2_MANUAL_ADDRESS manual = {address, mask};
  if (!EFI_ERROR(status)) status = SetConfigData(Config, Ip4Config2DataTypeManualAddress, sizeof(manual), &manual);
  if (!EFI_ERROR(status)) status = SetConfigData(Config, Ip4Config2DataTypeGateway, sizeof(gateway), &gateway);
  return status;
}

int Octet(UINT32 Address, UINTN Index) { return static_cast<int>(Address >> (8 * Index) & 0xFF); }

// Hands the download service the DNS servers learned from DHCP, unless it is told otherwise.
VOID PassDhcpDnsServers(NIC_ADDRESS_INFO_PROTOCOL* Nic, NETWORK_DOWNLOAD_PROTOCOL* Download) {
  UINT8 useDhcpDns = 1;
  if (EFI_ERROR(Download->GetSetting(Download, NetworkSettingUseDhcpDns, &useDhcpDns)) || useDhcpDns != 0) return;
  UINT8 hasSecond = 0;
  UINT32 first = 0, second = 0;
  if (EFI_ERROR(Nic->GetDnsServers(Nic, &hasSecond, &first, &second))) return;
  CHAR8 servers[32];
  if (hasSecond != 0)
    AsciiSPrint(servers, sizeof(servers), "%d.%d.%d.%d,%d.%d.%d.%d", Octet(first, 0), Octet(first, 1), Octet(first, 2),
                Octet(first, 3), Octet(second, 0), Octet(second, 1), Octet(second, 2), Octet(second, 3));
  else
    AsciiSPrint(servers, sizeof(servers), "%d.%d.%d.%d", Octet(first, 0), Octet(first, 1), Octet(first, 2),
                Octet(first, 3));
  Download->SetSetting(Download, NetworkSettingDnsServers, servers);
}

EFI_STATUS ApplyDhcpIpv4(EFI_IP4_CONFIG2_PROTOCOL* Config, NIC_ADDRESS_INFO_PROTOCOL* Nic,
                         NETWORK_DOWNLOAD_PROTOCOL* Download) {
  UINT32 address = 0, mask = 0, gateway = 0;
  Nic->GetAddress(Nic, &address, &mask, &gateway);  // the lease as DHCP learned it
  EFI_IP4_CONFIG2_POLICY policy = Ip4Config2PolicyDhcp;
  const EFI_STATUS status = SetConfigData(Config, Ip4Config2DataTypePolicy, sizeof(policy), &policy);
  PassDhcpDnsServers(Nic, Download);
  return status;
}

}  // namespace

EFI_STATUS ConfigureRecoveryIpv4(EFI_HANDLE Interface) {
  VOID* nic = nullptr;
  VOID* config = nullptr;
  VOID* download = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(Interface, &NIC_ADDRESS_INFO_PROTOCOL_GUID, &nic);
  if (!EFI_ERROR(status)) status = gBS->HandleProtocol(Interface, &EFI_IP4_CONFIG2_PROTOCOL_GUID, &config);
  if (!EFI_ERROR(status)) status = gBS->LocateProtocol(&NETWORK_DOWNLOAD_PROTOCOL_GUID, nullptr, &download);
  if (EFI_ERROR(status)) return status;
  auto* nicInfo = static_cast<NIC_ADDRESS_INFO_PROTOCOL*>(nic);
  auto* ip4 = static_cast<EFI_IP4_CONFIG2_PROTOCOL*>(config);
  auto* service = static_cast<NETWORK_DOWNLOAD_PROTOCOL*>(download);

  // A bring-up that was not shut down: put its interface back first, so that the
  // configuration saved (and later restored) is the one from before the recovery.
  if (mSavedIpv4.Generation == gLibGeneration && mSavedIpv4.Policy != kNothingSaved) RestoreRecoveryIpv4();
  SaveIpv4(ip4);
  UINT8 staticIp = 0;
  if (EFI_ERROR(service->GetSetting(service, NetworkSettingStaticIp, &staticIp))) staticIp = 0;
  status = staticIp == 1 ? ApplyStaticIpv4(ip4, service) : ApplyDhcpIpv4(ip4, nicInfo, service);
  nicInfo->Close(nicInfo);
  return status;
}

VOID RestoreRecoveryIpv4() {
  EFI_IP4_CONFIG2_PROTOCOL* config = mSavedIpv4.Config;
  if (mSavedIpv4.Generation == gLibGeneration && config != nullptr && mSavedIpv4.Policy != kNothingSaved) {
    UINT32 policy = mSavedIpv4.Policy;
    SetConfigData(config, Ip4Config2DataTypePolicy, sizeof(policy), &policy);
    if (policy == Ip4Config2PolicyStatic) {
      if (mSavedIpv4.InterfaceInfo != nullptr) {
        EFI_IP4_CONFIG2_MANUAL_ADDRESS manual = {mSavedIpv4.InterfaceInfo->StationAddress,
                                                 mSavedIpv4.InterfaceInfo->SubnetMask};
        SetConfigData(config, Ip4Config2DataTypeManualAddress, sizeof(manual), &manual);
      }
      if (mSavedIpv4.Gateway != nullptr)
        SetConfigData(config, Ip4Config2DataTypeGateway, mSavedIpv4.GatewaySize, mSavedIpv4.Gateway);
      if (mSavedIpv4.DnsServer != nullptr)
        SetConfigData(config, Ip4Config2DataTypeDnsServer, mSavedIpv4.DnsServerSize, mSavedIpv4.DnsServer);
    }
  }
  ForgetSavedIpv4();
}
