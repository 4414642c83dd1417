#include "platform/host/network/network_interfaces.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <stdexcept>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/trace.h"
#include "uefi/protocol/adapter_information.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/managed_network.h"
#include "velk/recovery_network.h"

namespace host {

namespace {
constexpr UINT64 kTicksPerSecond = 10'000'000;
constexpr UINT8 kEthernetIfType = 1;
}  // namespace

// Each instance begins with its protocol table, so `This` leads back to the interface.
struct NetworkInterface::Tables {
  struct Binding {
    EFI_SERVICE_BINDING_PROTOCOL protocol;
    NetworkInterface* owner;
  } binding;
  struct Ip4Config {
    EFI_IP4_CONFIG2_PROTOCOL protocol;
    NetworkInterface* owner;
  } ip4;
  struct AddressInfo {
    NIC_ADDRESS_INFO_PROTOCOL protocol;
    NetworkInterface* owner;
  } addressInfo;
  struct AdapterInfo {
    EFI_ADAPTER_INFORMATION_PROTOCOL protocol;
    NetworkInterface* owner;
  } adapterInfo;
  struct Child {
    EFI_MANAGED_NETWORK_PROTOCOL protocol;
    NetworkInterface* owner;
    EFI_HANDLE handle;
  };
  // A list, because the protocol database holds the address of each child's table; adding or
  // erasing one child must not move the others.
  std::list<Child> children;
};

namespace {

using Tables = NetworkInterface::Tables;

// The cast holds only while `protocol` is the first member of Instance. The compiler cannot check
// that Instance matches the table the function was installed in, so each caller must name the
// right one.
template <typename Instance, typename Protocol> NetworkInterface& Owner(Protocol* self) {
  return *reinterpret_cast<Instance*>(self)->owner;
}

EFI_STATUS EFIAPI CreateChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* child) {
  return Owner<Tables::Binding>(self).CreateChild(child);
}
EFI_STATUS EFIAPI DestroyChild(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE child) {
  return Owner<Tables::Binding>(self).DestroyChild(child);
}

EFI_STATUS EFIAPI MnpGetModeData(EFI_MANAGED_NETWORK_PROTOCOL* self, EFI_MANAGED_NETWORK_CONFIG_DATA* config,
                                 EFI_SIMPLE_NETWORK_MODE* mode) {
  // No child ever gets a configuration, so the caller reads zeros instead of its own old bytes.
  if (config != nullptr) std::memset(config, 0, sizeof(*config));
  return Owner<Tables::Child>(self).GetModeData(mode);
}
// The recovery only reads the media state; frame traffic is not modelled.
EFI_STATUS EFIAPI MnpConfigure(EFI_MANAGED_NETWORK_PROTOCOL*, EFI_MANAGED_NETWORK_CONFIG_DATA*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI MnpMcastIpToMac(EFI_MANAGED_NETWORK_PROTOCOL*, BOOLEAN, EFI_IP_ADDRESS*, EFI_MAC_ADDRESS*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI MnpGroups(EFI_MANAGED_NETWORK_PROTOCOL*, BOOLEAN, EFI_MAC_ADDRESS*) { return EFI_UNSUPPORTED; }
// Fills the three table slots that take a token: transmit, receive and cancel.
EFI_STATUS EFIAPI MnpToken(EFI_MANAGED_NETWORK_PROTOCOL*, EFI_MANAGED_NETWORK_COMPLETION_TOKEN*) {
  return EFI_NOT_STARTED;
}
EFI_STATUS EFIAPI MnpPoll(EFI_MANAGED_NETWORK_PROTOCOL*) { return EFI_NOT_STARTED; }

EFI_STATUS EFIAPI Ip4SetData(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, VOID* data) {
  return Owner<Tables::Ip4Config>(self).SetData(type, size, data);
}
EFI_STATUS EFIAPI Ip4GetData(EFI_IP4_CONFIG2_PROTOCOL* self, EFI_IP4_CONFIG2_DATA_TYPE type, UINTN* size, VOID* data) {
  return Owner<Tables::Ip4Config>(self).GetData(type, size, data);
}
// Serves as both the register and the unregister entry. Bad arguments are reported first; a valid
// request is then refused, so callers have to poll with GetData.
EFI_STATUS EFIAPI Ip4Notify(EFI_IP4_CONFIG2_PROTOCOL*, EFI_IP4_CONFIG2_DATA_TYPE type, EFI_EVENT event) {
  return type >= Ip4Config2DataTypeMaximum || event == nullptr ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI NicGetAddress(NIC_ADDRESS_INFO_PROTOCOL* self, UINT32* address, UINT32* mask, UINT32* gateway) {
  return Owner<Tables::AddressInfo>(self).GetLeaseAddress(address, mask, gateway);
}
EFI_STATUS EFIAPI NicGetDns(NIC_ADDRESS_INFO_PROTOCOL* self, UINT8* hasSecond, UINT32* dns1, UINT32* dns2) {
  return Owner<Tables::AddressInfo>(self).GetLeaseDns(hasSecond, dns1, dns2);
}
EFI_STATUS EFIAPI NicClose(NIC_ADDRESS_INFO_PROTOCOL* self) {
  Owner<Tables::AddressInfo>(self).CloseAddressInfo();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AipGetInformation(EFI_ADAPTER_INFORMATION_PROTOCOL* self, EFI_GUID* type, VOID** block, UINTN* size) {
  return Owner<Tables::AdapterInfo>(self).GetInformation(type, block, size);
}
EFI_STATUS EFIAPI AipSetInformation(EFI_ADAPTER_INFORMATION_PROTOCOL*, EFI_GUID* type, VOID* block, UINTN) {
  if (type == nullptr || block == nullptr) return EFI_INVALID_PARAMETER;
  // The media state is a known type but read-only, which gets a different error from an unknown
  // type.
  return *type == EFI_ADAPTER_INFO_MEDIA_STATE_GUID ? EFI_WRITE_PROTECTED : EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI AipGetSupportedTypes(EFI_ADAPTER_INFORMATION_PROTOCOL*, EFI_GUID** types, UINTN* count) {
  if (types == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  // The array comes from pool memory and is written straight to the caller's pointer; the caller
  // frees it.
  if (EFI_ERROR(Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, sizeof(EFI_GUID),
                                                                 reinterpret_cast<VOID**>(types))))
    return EFI_OUT_OF_RESOURCES;
  **types = EFI_ADAPTER_INFO_MEDIA_STATE_GUID;
  *count = 1;
  return EFI_SUCCESS;
}

// Appends one device path node: type, subtype, a 16-bit length with the low byte first, then the
// body. The length counts the 4 header bytes too, so a 300-byte body gives 304, stored as 0x30
// 0x01. An empty body may be null and gives length 4.
void AppendNode(std::vector<UINT8>& path, UINT8 type, UINT8 subType, const void* body, size_t bodySize) {
  const size_t length = 4 + bodySize;
  path.insert(path.end(), {type, subType, static_cast<UINT8>(length & 0xFF), static_cast<UINT8>(length >> 8)});
  const auto* bytes = static_cast<const UINT8*>(body);
  path.insert(path.end(), bytes, bytes + bodySize);
}

std::vector<UINT8> InterfaceDevicePath(const NetworkInterfaceOptions& options) {
  std::vector<UINT8> path;
  MAC_ADDR_DEVICE_PATH mac{};
  std::copy(options.mac.begin(), options.mac.end(), mac.MacAddress.Addr);
  mac.IfType = kEthernetIfType;
  AppendNode(path, MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, reinterpret_cast<UINT8*>(&mac) + 4, sizeof(mac) - 4);
  if (options.wireless) {
    WIFI_DEVICE_PATH wifi{};
    const std::string& ssid = options.ssid.empty() ? options.name : options.ssid;
    std::memcpy(wifi.SSId, ssid.data(), std::min(ssid.size(), sizeof(wifi.SSId)));
    AppendNode(path, MESSAGING_DEVICE_PATH, MSG_WIFI_DP, wifi.SSId, sizeof(wifi.SSId));
  }
  AppendNode(path, kEndDevicePathType, kEndEntireDevicePathSubtype, nullptr, 0);
  return path;
}

EFI_IPv4_ADDRESS ToEfi(const Ipv4& address) {
  EFI_IPv4_ADDRESS result;
  std::copy(address.begin(), address.end(), result.Addr);
  return result;
}

// A list of addresses as GetData hands it out.
EFI_STATUS CopyAddressList(const std::vector<Ipv4>& list, UINTN* size, VOID* data) {
  if (list.empty()) return EFI_NOT_FOUND;
  const UINTN needed = list.size() * sizeof(EFI_IPv4_ADDRESS);
  // A caller can ask with size 0 to learn the size, then call again with a buffer. Two addresses
  // need 8 bytes; a buffer of 4 gets nothing copied and 8 written to *size.
  if (*size < needed || data == nullptr) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = needed;
  auto* out = static_cast<EFI_IPv4_ADDRESS*>(data);
  for (size_t i = 0; i < list.size(); ++i) out[i] = ToEfi(list[i]);
  return EFI_SUCCESS;
}

// A remainder of size / 4 would be dropped, but SetData() refuses such sizes before calling this.
// Size 0 gives an empty list without touching data, which may then be null.
std::vector<Ipv4> ReadAddressList(UINTN size, const VOID* data) {
  std::vector<Ipv4> list(size / sizeof(EFI_IPv4_ADDRESS));
  const auto* bytes = static_cast<const UINT8*>(data);
  for (size_t i = 0; i < list.size(); ++i) std::copy(bytes + 4 * i, bytes + 4 * i + 4, list[i].begin());
  return list;
}

std::string Text(const Ipv4& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
         std::to_string(address[3]);
}

std::string Text(const std::vector<Ipv4>& list) {
  std::string text;
  for (const Ipv4& address : list) text += (text.empty() ? "" : ",") + Text(address);
  return text;
}

}  // namespace

UINT32 PackIpv4(const Ipv4& address) {
  return static_cast<UINT32>(address[0]) | static_cast<UINT32>(address[1]) << 8 |
         static_cast<UINT32>(address[2]) << 16 | static_cast<UINT32>(address[3]) << 24;
}

NetworkInterface::NetworkInterface(Platform& platform, const NetworkInterfaceOptions& options)
    : platform_(platform),
      options_(options),
      devicePath_(InterfaceDevicePath(options)),
      tables_(std::make_unique<Tables>()),
      policy_(options.policy),
      manualAddress_(options.manualAddress),
      manualMask_(options.manualMask),
      gateways_(options.gateways),
      dnsServers_(options.dnsServers) {
  // Seconds become 100 ns ticks counted from now, so a delay of 1.5 adds 15,000,000. A wireless
  // interface gets no link time here, even if the option is set.
  if (options.linkUpAfterSeconds && !options.wireless)
    linkUpAt_ = platform.Now() + static_cast<UINT64>(*options.linkUpAfterSeconds * kTicksPerSecond);
  // The host:: prefix picks the free functions; inside this constructor the bare names would mean
  // the member functions.
  tables_->binding = {{host::CreateChild, host::DestroyChild}, this};
  tables_->ip4 = {{Ip4SetData, Ip4GetData, Ip4Notify, Ip4Notify}, this};
  tables_->addressInfo = {{NicGetAddress, NicGetDns, NicClose}, this};
  tables_->adapterInfo = {{AipGetInformation, AipSetInformation, AipGetSupportedTypes}, this};
  // The database keeps pointers into devicePath_ and tables_, so neither may be reallocated
  // afterwards. The null at the end closes the argument list.
  const EFI_STATUS status = platform.BootServices()->InstallMultipleProtocolInterfaces(
      &handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, devicePath_.data(), &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID,
      &tables_->binding.protocol, &EFI_IP4_CONFIG2_PROTOCOL_GUID, &tables_->ip4.protocol,
      &NIC_ADDRESS_INFO_PROTOCOL_GUID, &tables_->addressInfo.protocol, nullptr);
  if (EFI_ERROR(status)) throw std::runtime_error("cannot install network interface " + options.name);
  // Installed separately because it is optional. Without it, clients can still read the media
  // state through a child's GetModeData.
  if (options.adapterInfo &&
      EFI_ERROR(platform.BootServices()->InstallProtocolInterface(
          &handle_, &EFI_ADAPTER_INFORMATION_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &tables_->adapterInfo.protocol)))
    throw std::runtime_error("cannot install the adapter information of " + options.name);
}

// Returns the media state in a pool block that the caller frees. Calls with a null argument or
// another type are turned away before the query counter moves, while a failed allocation still
// counts as a query.
EFI_STATUS NetworkInterface::GetInformation(const EFI_GUID* type, VOID** block, UINTN* size) {
  if (type == nullptr || block == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (*type != EFI_ADAPTER_INFO_MEDIA_STATE_GUID) return EFI_UNSUPPORTED;
  ++mediaStateQueries_;
  if (EFI_ERROR(
          platform_.BootServices()->AllocatePool(EfiBootServicesData, sizeof(EFI_ADAPTER_INFO_MEDIA_STATE), block)))
    return EFI_OUT_OF_RESOURCES;
  // The link state travels inside the block; the call itself succeeds with the link up or down.
  static_cast<EFI_ADAPTER_INFO_MEDIA_STATE*>(*block)->MediaState = LinkUp() ? EFI_SUCCESS : EFI_NO_MEDIA;
  *size = sizeof(EFI_ADAPTER_INFO_MEDIA_STATE);
  return EFI_SUCCESS;
}

NetworkInterface::~NetworkInterface() = default;  // the platform's protocol database goes with the platform

void NetworkInterface::Trace(const std::string& change) const {
  platform_.TraceLog().Line("ip4", options_.name + ": " + change);
}

// Without a link time the link is down. Otherwise it comes up exactly at that time, with no event
// to announce it.
bool NetworkInterface::LinkUp() const { return linkUpAt_ && platform_.Now() >= *linkUpAt_; }

EFI_STATUS NetworkInterface::CreateChild(EFI_HANDLE* child) {
  if (child == nullptr) return EFI_INVALID_PARAMETER;
  // The record joins the list before the installation because the database needs the table's final
  // address.
  Tables::Child& record = tables_->children.emplace_back();
  record.protocol = {MnpGetModeData, MnpConfigure, MnpMcastIpToMac, MnpGroups, MnpToken, MnpToken, MnpToken, MnpPoll};
  record.owner = this;
  // A handle passed in by the caller receives the protocol; a null one makes the boot services
  // create a new handle.
  record.handle = *child;
  const EFI_STATUS status = platform_.BootServices()->InstallProtocolInterface(
      &record.handle, &EFI_MANAGED_NETWORK_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &record.protocol);
  if (EFI_ERROR(status)) {
    // Takes back the record just added, so the list holds only installed children. *child is left
    // as it was.
    tables_->children.pop_back();
    return status;
  }
  *child = record.handle;
  ++liveChildren_;
  return EFI_SUCCESS;
}

// Finds the child by its handle. A null handle, or one this interface did not create a child on,
// is unsupported.
EFI_STATUS NetworkInterface::DestroyChild(EFI_HANDLE child) {
  auto it = std::find_if(tables_->children.begin(), tables_->children.end(),
                         [&](const Tables::Child& c) { return c.handle == child; });
  if (child == nullptr || it == tables_->children.end()) return EFI_UNSUPPORTED;
  const EFI_STATUS status =
      platform_.BootServices()->UninstallProtocolInterface(child, &EFI_MANAGED_NETWORK_PROTOCOL_GUID, &it->protocol);
  // When the uninstall is refused, the database still points into the record, so it must stay in
  // the list.
  if (EFI_ERROR(status)) return status;
  tables_->children.erase(it);
  --liveChildren_;
  return EFI_SUCCESS;
}

// Fills the mode and still returns an error status, so a caller has to read the data in spite of
// the EFI_NOT_STARTED result. A null mode is allowed and skips the filling.
EFI_STATUS NetworkInterface::GetModeData(EFI_SIMPLE_NETWORK_MODE* mode) const {
  if (mode != nullptr) {
    std::memset(mode, 0, sizeof(*mode));
    mode->HwAddressSize = 6;
    mode->MediaHeaderSize = 14;
    mode->MaxPacketSize = 1500;
    mode->IfType = kEthernetIfType;
    std::copy(options_.mac.begin(), options_.mac.end(), mode->CurrentAddress.Addr);
    std::copy(options_.mac.begin(), options_.mac.end(), mode->PermanentAddress.Addr);
    // The address field is larger than an Ethernet address; only the first 6 bytes count, and the
    // rest stay zero.
    std::fill_n(mode->BroadcastAddress.Addr, 6, 0xFF);
    // Tells the caller whether MediaPresent means anything. With detection off, MediaPresent is
    // still filled in but should be ignored.
    mode->MediaPresentSupported = options_.mediaDetection;
    mode->MediaPresent = LinkUp();
  }
  return EFI_NOT_STARTED;  // a child that was never configured
}

// Changes the policy or, under the static policy only, the manual configuration, and traces each
// accepted change. Null data passes the first check only with size 0, which can then succeed just
// for the two address lists.
EFI_STATUS NetworkInterface::SetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN size, const VOID* data) {
  if (data == nullptr && size != 0) return EFI_INVALID_PARAMETER;
  switch (type) {
    case Ip4Config2DataTypePolicy: {
      if (size != sizeof(UINT32)) return EFI_BAD_BUFFER_SIZE;
      UINT32 policy;
      std::memcpy(&policy, data, sizeof(policy));
      // The range is checked on the plain integer, before the cast to the enum.
      if (policy >= Ip4Config2PolicyMax) return EFI_INVALID_PARAMETER;
      if (policy != policy_) {  // a new policy starts from an empty configuration
        manualAddress_ = manualMask_ = Ipv4{};
        gateways_.clear();
        dnsServers_.clear();
      }
      // Assigned after the comparison above, which needs the old value. Setting the current policy
      // again keeps the addresses.
      policy_ = static_cast<EFI_IP4_CONFIG2_POLICY>(policy);
      Trace(policy_ == Ip4Config2PolicyDhcp ? "policy dhcp" : "policy static");
      return EFI_SUCCESS;
    }
    case Ip4Config2DataTypeManualAddress: {
      // The policy is checked before the size, so under DHCP even a badly sized request reports
      // write protection.
      if (policy_ != Ip4Config2PolicyStatic) return EFI_WRITE_PROTECTED;
      if (size != sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS)) return EFI_BAD_BUFFER_SIZE;
      const auto* bytes = static_cast<const UINT8*>(data);
      // The buffer holds the address in its first 4 bytes and the subnet mask in the next 4.
      std::copy(bytes, bytes + 4, manualAddress_.begin());
      std::copy(bytes + 4, bytes + 8, manualMask_.begin());
      Trace("address " + Text(manualAddress_) + " mask " + Text(manualMask_));
      return EFI_SUCCESS;
    }
    case Ip4Config2DataTypeGateway:
    case Ip4Config2DataTypeDnsServer:
      if (policy_ != Ip4Config2PolicyStatic) return EFI_WRITE_PROTECTED;
      // Whole addresses only: 8 bytes set two, 6 are refused. Size 0 passes and clears the list.
      if (size % sizeof(EFI_IPv4_ADDRESS) != 0) return EFI_BAD_BUFFER_SIZE;
      (type == Ip4Config2DataTypeGateway ? gateways_ : dnsServers_) = ReadAddressList(size, data);
      Trace((type == Ip4Config2DataTypeGateway ? "gateway " : "dns ") + Text(ReadAddressList(size, data)));
      return EFI_SUCCESS;
    case Ip4Config2DataTypeInterfaceInfo:
      return EFI_WRITE_PROTECTED;
    default:
      return EFI_INVALID_PARAMETER;
  }
}

// *size is the buffer's capacity on entry and the needed size on return, both on success and when
// the buffer is too small. Null data is accepted only with *size 0, the size query. Under DHCP the
// lease is reported whether or not the link is up.
EFI_STATUS NetworkInterface::GetData(EFI_IP4_CONFIG2_DATA_TYPE type, UINTN* size, VOID* data) const {
  if (size == nullptr || (*size != 0 && data == nullptr)) return EFI_INVALID_PARAMETER;
  const bool dhcp = policy_ == Ip4Config2PolicyDhcp;
  switch (type) {
    case Ip4Config2DataTypePolicy:
      if (*size < sizeof(UINT32)) {
        *size = sizeof(UINT32);
        return EFI_BUFFER_TOO_SMALL;
      }
      *size = sizeof(UINT32);
      std::memcpy(data, &policy_, sizeof(UINT32));
      return EFI_SUCCESS;
    case Ip4Config2DataTypeInterfaceInfo: {
      if (*size < sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO)) {
        *size = sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO);
        return EFI_BUFFER_TOO_SMALL;
      }
      *size = sizeof(EFI_IP4_CONFIG2_INTERFACE_INFO);
      EFI_IP4_CONFIG2_INTERFACE_INFO info{};
      const std::u16string name = ToUtf16(options_.name);
      // Copies at most one character less than the field holds; the zeroed struct then supplies
      // the terminator.
      std::copy_n(name.begin(), std::min<size_t>(name.size(), EFI_IP4_CONFIG2_INTERFACE_INFO_NAME_SIZE - 1), info.Name);
      info.IfType = kEthernetIfType;
      info.HwAddressSize = 6;
      std::copy(options_.mac.begin(), options_.mac.end(), info.HwAddress.Addr);
      info.StationAddress = ToEfi(dhcp ? options_.lease.address : manualAddress_);
      info.SubnetMask = ToEfi(dhcp ? options_.lease.mask : manualMask_);
      std::memcpy(data, &info, sizeof(info));
      return EFI_SUCCESS;
    }
    case Ip4Config2DataTypeManualAddress: {
      // A leased address is not a manual one; under DHCP it shows up in the interface info
      // instead.
      if (dhcp) return EFI_NOT_FOUND;
      if (*size < sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS)) {
        *size = sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS);
        return EFI_BUFFER_TOO_SMALL;
      }
      *size = sizeof(EFI_IP4_CONFIG2_MANUAL_ADDRESS);
      EFI_IP4_CONFIG2_MANUAL_ADDRESS manual{ToEfi(manualAddress_), ToEfi(manualMask_)};
      std::memcpy(data, &manual, sizeof(manual));
      return EFI_SUCCESS;
    }
    case Ip4Config2DataTypeGateway:
      // The lease has a single gateway, wrapped in a list here, so under DHCP this is never empty.
      // The static list can be, and then reports EFI_NOT_FOUND.
      return CopyAddressList(dhcp ? std::vector<Ipv4>{options_.lease.gateway} : gateways_, size, data);
    case Ip4Config2DataTypeDnsServer:
      return CopyAddressList(dhcp ? options_.lease.dnsServers : dnsServers_, size, data);
    default:
      return EFI_INVALID_PARAMETER;
  }
}

// Reads the lease directly, whatever the policy, so addresses set through SetData() do not appear
// here. The values are packed as PackIpv4() describes.
EFI_STATUS NetworkInterface::GetLeaseAddress(UINT32* address, UINT32* mask, UINT32* gateway) const {
  if (address == nullptr || mask == nullptr || gateway == nullptr) return EFI_INVALID_PARAMETER;
  *address = PackIpv4(options_.lease.address);
  *mask = PackIpv4(options_.lease.mask);
  *gateway = PackIpv4(options_.lease.gateway);
  return EFI_SUCCESS;
}

EFI_STATUS NetworkInterface::GetLeaseDns(UINT8* hasSecond, UINT32* dns1, UINT32* dns2) const {
  if (hasSecond == nullptr || dns1 == nullptr || dns2 == nullptr) return EFI_INVALID_PARAMETER;
  const auto& servers = options_.lease.dnsServers;
  // Without a server the outputs stay untouched. With one, the second is reported as 0 and
  // hasSecond as 0; servers after the second are not reported.
  if (servers.empty()) return EFI_NOT_FOUND;
  *dns1 = PackIpv4(servers[0]);
  *hasSecond = servers.size() > 1;
  *dns2 = servers.size() > 1 ? PackIpv4(servers[1]) : 0;
  return EFI_SUCCESS;
}

}  // namespace host
