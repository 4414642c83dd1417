// Network interfaces of the host platform as the recovery driver sees them: each a handle
// with a MAC (and for a wireless adapter a Wi-Fi) device path, the managed-network service
// binding whose children report the media state, EFI_IP4_CONFIG2_PROTOCOL keeping policy,
// manual address, gateway and DNS servers (with a DHCP lease served while the policy is
// DHCP), and NIC_ADDRESS_INFO_PROTOCOL reporting that lease.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/protocol/ip4_config2.h"
#include "uefi/protocol/simple_network.h"

namespace host {

using Ipv4 = std::array<UINT8, 4>;

struct DhcpLease {
  Ipv4 address{};
  Ipv4 mask{};
  Ipv4 gateway{};
  std::vector<Ipv4> dnsServers;  // the first two are reported
};

struct NetworkInterfaceOptions {
  std::string name = "eth0";
  std::array<UINT8, 6> mac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  bool wireless = false;       // a Wi-Fi adapter; its link comes up when the wireless service connects
  // Wireless only: the network of the adapter's saved profile (its Wi-Fi node's SSID; empty:
  // the name) and whether that network is in range, so that a connection brings the link up.
  std::string ssid;
  bool inRange = true;
  bool mediaDetection = true;  // MediaPresentSupported
  bool adapterInfo = true;     // EFI_ADAPTER_INFORMATION_PROTOCOL with the media state
  // Virtual seconds after installation at which the link comes up; nullopt = never.
  std::optional<double> linkUpAfterSeconds = 0.0;
  DhcpLease lease;
  // The IPv4 configuration the interface starts with.
  EFI_IP4_CONFIG2_POLICY policy = Ip4Config2PolicyDhcp;
  Ipv4 manualAddress{};
  Ipv4 manualMask{};
  std::vector<Ipv4> gateways;
  std::vector<Ipv4> dnsServers;
};

class NetworkInterface {
 public:
  NetworkInterface(Platform& platform, const NetworkInterfaceOptions& options);
  ~NetworkInterface();
  NetworkInterface(const NetworkInterface&) = delete;
  NetworkInterface& operator=(const NetworkInterface&) = delete;

  EFI_HANDLE Handle() const { return handle_; }
  const NetworkInterfaceOptions& Options() const { return options_; }
  bool LinkUp() const;
  void BringLinkUp() { linkUpAt_ = 0; }

  // Current IPv4 configuration.
  EFI_IP4_CONFIG2_POLICY Policy() const { return policy_; }
  const Ipv4& ManualAddress() const { return manualAddress_; }
  const Ipv4& ManualMask() const { return manualMask_; }
  const std::vector<Ipv4>& Gateways() const { return gateways_; }
  const std::vector<Ipv4>& DnsServers() const { return dnsServers_; }

  size_t LiveChildren() const { return liveChildren_; }
  unsigned AddressInfoCloses() const { return addressInfoCloses_; }
  unsigned MediaStateQueries() const { return mediaStateQueries_; }

  // Protocol entry points (called through the tables).
  EFI_STATUS CreateChild(EFI_HANDLE* child);
  EFI_STATUS DestroyChild(EFI_HANDLE child);
  EFI_STATUS GetModeData(EFI_SIMPLE_NETWORK_MODE* mode) const;
  EFI_STATUS SetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, const VOID* data);
  EFI_STATUS GetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN* size, VOID* data) const;
  EFI_STATUS GetLeaseAddress(UINT32* address, UINT32* mask, UINT32* gateway) const;
  EFI_STATUS GetLeaseDns(UINT8* hasSecond, UINT32* dns1, UINT32* dns2) const;
  void CloseAddressInfo() { ++addressInfoCloses_; }
  EFI_STATUS GetInformation(const EFI_GUID* type, VOID** block, UINTN* size);

  struct Tables;  // the protocol instances, each knowing its interface

 private:
  void Trace(const std::string& change) const;

  Platform& platform_;
  NetworkInterfaceOptions options_;
  EFI_HANDLE handle_ = nullptr;
  std::vector<UINT8> devicePath_;
  std::unique_ptr<Tables> tables_;
  std::optional<UINT64> linkUpAt_;  // virtual time
  EFI_IP4_CONFIG2_POLICY policy_;
  Ipv4 manualAddress_, manualMask_;
  std::vector<Ipv4> gateways_, dnsServers_;
  size_t liveChildren_ = 0;
  unsigned addressInfoCloses_ = 0;
  unsigned mediaStateQueries_ = 0;
};

// The first-octet-in-byte-0 UINT32 form NIC_ADDRESS_INFO_PROTOCOL reports.
UINT32 PackIpv4(const Ipv4& address);

}  // namespace host
