// The host platform's network: its interfaces, the network-stack start and the wireless
// connection service, installed together from the platform description.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/host/network/network_interfaces.h"
#include "platform/host/platform.h"

namespace host {

struct WirelessConnectOptions {
  // false: every connection fails; otherwise a connection brings up the wireless interfaces
  // whose network is in range, and fails when there is none.
  bool connectSucceeds = true;
};

struct NetworkOptions {
  std::vector<NetworkInterfaceOptions> interfaces;
  bool networkStackStart = true;                   // install NETWORK_STACK_START_PROTOCOL
  std::optional<WirelessConnectOptions> wireless;  // install WIRELESS_CONNECT_PROTOCOL
};

class NetworkPlatform {
 public:
  NetworkPlatform(Platform& platform, const NetworkOptions& options);

  std::vector<std::unique_ptr<NetworkInterface>>& Interfaces() { return interfaces_; }
  NetworkInterface* FindByHandle(EFI_HANDLE handle);

  // What the drivers asked of the services.
  unsigned StackStarts() const { return stackStarts_; }
  unsigned StandDowns() const { return standDowns_; }
  const std::vector<bool>& EnableCalls() const { return enableCalls_; }
  const std::vector<bool>& ConnectCalls() const { return connectCalls_; }  // the unmanaged argument of each

  void StartStack() { ++stackStarts_; }
  void StandDown() { ++standDowns_; }
  void Enable(bool enable) { enableCalls_.push_back(enable); }
  EFI_STATUS Connect(const VOID* parameters, bool unmanaged);

 private:
  NetworkOptions options_;
  std::vector<std::unique_ptr<NetworkInterface>> interfaces_;
  unsigned stackStarts_ = 0;
  unsigned standDowns_ = 0;
  std::vector<bool> enableCalls_;
  std::vector<bool> connectCalls_;
};

// Creates the interfaces and the services on `platform`; replaces the network of an
// earlier platform.
NetworkPlatform& InstallNetwork(Platform& platform, const NetworkOptions& options);
NetworkPlatform& CurrentNetwork();

}  // namespace host
