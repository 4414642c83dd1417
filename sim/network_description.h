// The "network" member of the platform description: the network interfaces and the
// settings the download service holds for the recovery.
//   "network": {
//     "interfaces": [{"kind": "wired",                 "wired" (default) or "wireless"
//                     "name": "eth0",                  default eth0, eth1, ... / wlan0, ...
//                     "mac": "02:00:00:00:00:01",      default 02:00:00:00:00:0N (N from 1)
//                     "link": "up",                    "up", "down" or seconds after boot (wired)
//                     "mediaDetection": true,          the adapter reports its media state
//                     "dhcp": {"address": "10.0.2.15", "mask": "255.255.255.0",
//                              "gateway": "10.0.2.2", "dns": ["10.0.2.3"]},   the lease offered
//                     "static": {"address": ..., "mask": ..., "gateway": ..., "dns": [...]},
//                                                      the interface's own IPv4 set-up at boot
//                                                      (absent: DHCP)
//                     "ssid": "Office",                wireless: the saved profile's network
//                     "inRange": true}],               wireless: a connection brings the link up
//     "stackStart": true,                              NETWORK_STACK_START_PROTOCOL is installed
//     "recoveryIpv4": {"static": {"address": "10.0.0.5", "mask": "255.255.255.0",
//                                 "gateway": "10.0.0.1"},   absent: DHCP
//                      "dns": ["10.0.0.53"]}           one or two; absent: the DHCP-learned ones
//   }
#pragma once
#include <nlohmann/json.hpp>

#include "platform/host/download/download_service.h"
#include "platform/host/network/network_platform.h"

namespace sim {

// Unless described otherwise the recovery uses DHCP and the DNS servers it learns.
inline host::NetworkDownloadOptions DhcpRecoveryDownload() {
  host::NetworkDownloadOptions download;
  download.byteSettings = {{NetworkSettingStaticIp, 0}, {NetworkSettingUseDhcpDns, 0}};
  return download;
}

struct NetworkDescription {
  host::NetworkOptions network;                                   // no interfaces unless described
  host::NetworkDownloadOptions download = DhcpRecoveryDownload();  // with the recovery's IPv4 settings
};

NetworkDescription ParseNetworkDescription(const nlohmann::json& network);

}  // namespace sim
