#include "platform/host/network/network_platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/core/install_component.h"
#include "platform/host/core/trace.h"
#include "velk/recovery_network.h"

namespace host {
namespace {

std::unique_ptr<NetworkPlatform> gNetwork;

VOID EFIAPI StartStack() { CurrentNetwork().StartStack(); }
NETWORK_STACK_START_PROTOCOL gStackStart = {StartStack};

EFI_STATUS EFIAPI Connect(VOID* parameters, BOOLEAN unmanaged) {
  return CurrentNetwork().Connect(parameters, unmanaged != 0);
}
EFI_STATUS EFIAPI WirelessReserved() { return EFI_UNSUPPORTED; }
VOID EFIAPI StandDown() { CurrentNetwork().StandDown(); }
VOID EFIAPI Enable(BOOLEAN enable) { CurrentNetwork().Enable(enable != 0); }
WIRELESS_CONNECT_PROTOCOL gWireless = {Connect, WirelessReserved, StandDown, Enable};

}  // namespace

NetworkPlatform::NetworkPlatform(Platform& platform, const NetworkOptions& options) : options_(options) {
  for (const NetworkInterfaceOptions& nic : options.interfaces)
    interfaces_.push_back(std::make_unique<NetworkInterface>(platform, nic));
}

NetworkInterface* NetworkPlatform::FindByHandle(EFI_HANDLE handle) {
  for (auto& nic : interfaces_)
    if (nic->Handle() == handle) return nic.get();
  return nullptr;
}

EFI_STATUS NetworkPlatform::Connect(const VOID* parameters, bool unmanaged) {
  connectCalls_.push_back(unmanaged);
  if (parameters == nullptr) return EFI_INVALID_PARAMETER;
  Platform::Current().TraceLog().Line("wireless", unmanaged ? "connect (unmanaged)" : "connect (managed)");
  if (!options_.wireless || !options_.wireless->connectSucceeds) return EFI_NOT_FOUND;
  bool connected = false;
  for (auto& nic : interfaces_) {
    if (!nic->Options().wireless || !nic->Options().inRange) continue;
    nic->BringLinkUp();
    connected = true;
  }
  return connected ? EFI_SUCCESS : EFI_NOT_FOUND;
}

NetworkPlatform& InstallNetwork(Platform& platform, const NetworkOptions& options) {
  // Destroys the old interfaces first; assigning directly would build the new ones while the old
  // still existed.
  gNetwork.reset();
  gNetwork = std::make_unique<NetworkPlatform>(platform, options);
  if (options.networkStackStart)
    InstallComponentOrAbort(platform, NETWORK_STACK_START_PROTOCOL_GUID, &gStackStart, "network stack start");
  if (options.wireless) InstallComponentOrAbort(platform, WIRELESS_CONNECT_PROTOCOL_GUID, &gWireless, "wireless connection service");
  return *gNetwork;
}

NetworkPlatform& CurrentNetwork() {
  if (!gNetwork) {
    std::fprintf(stderr, "velk: no network installed (host::InstallNetwork)\n");
    std::abort();
  }
  return *gNetwork;
}

}  // namespace host
