#include "sim/network_description.h"

#include <charconv>
#include <optional>

#include "sim/platform_description.h"

namespace sim {
namespace {

using nlohmann::json;

const json* Member(const json& object, const char* key) { return object.contains(key) ? &object[key] : nullptr; }

std::string Text(const json& value, const std::string& where) {
  if (!value.is_string()) throw DescriptionError(where + ": expected a string");
  return value.get<std::string>();
}

bool Flag(const json& object, const char* key, bool fallback, const std::string& where) {
  const json* v = Member(object, key);
  if (v == nullptr) return fallback;
  if (!v->is_boolean()) throw DescriptionError(where + key + ": expected true or false");
  return v->get<bool>();
}

// A decimal number of at most `maxDigits` digits; nullopt for anything else.
std::optional<unsigned> Decimal(std::string_view text, size_t maxDigits) {
  unsigned value = 0;
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Four decimal numbers 0..255 separated by dots.
std::optional<host::Ipv4> ParseDottedQuad(std::string_view text) {
  host::Ipv4 address{};
  for (size_t i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto octet = Decimal(text.substr(0, dot), 3);
    if (!octet || *octet > 255) return std::nullopt;
    address[i] = static_cast<UINT8>(*octet);
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return address;
}

host::Ipv4 Address(const json& value, const std::string& where) {
  const std::string text = Text(value, where);
  const auto address = ParseDottedQuad(text);
  if (!address) throw DescriptionError(where + ": expected an IPv4 address such as 10.0.0.5, found \"" + text + "\"");
  return *address;
}

std::vector<host::Ipv4> AddressList(const json& value, size_t max, const std::string& where) {
  if (!value.is_array() || value.empty() || value.size() > max)
    throw DescriptionError(where + ": expected a list of 1 to " + std::to_string(max) + " IPv4 addresses");
  std::vector<host::Ipv4> list;
  for (size_t i = 0; i < value.size(); ++i) list.push_back(Address(value[i], where + "[" + std::to_string(i) + "]"));
  return list;
}

std::array<UINT8, 6> Mac(const json& value, const std::string& where) {
  const std::string text = Text(value, where);
  std::array<UINT8, 6> mac{};
  bool ok = text.size() == 17;
  for (size_t i = 0; ok && i < 6; ++i) {
    const char* pair = text.data() + 3 * i;
    ok = (i == 5 || pair[2] == ':' || pair[2] == '-') &&
         std::from_chars(pair, pair + 2, mac[i], 16).ptr == pair + 2;
  }
  if (!ok) throw DescriptionError(where + ": expected six hex bytes such as 02:00:00:00:00:01, found \"" + text + "\"");
  return mac;
}

// An IPv4 set-up: address, mask and gateway (all three), and with `withDns` the DNS servers.
struct Ipv4Block {
  host::Ipv4 address, mask, gateway;
  std::vector<host::Ipv4> dns;
};
Ipv4Block Ipv4Setup(const json& block, bool withDns, const std::string& where) {
  if (!block.is_object()) throw DescriptionError(where + ": expected {\"address\", \"mask\", \"gateway\"}");
  if (withDns)
    RefuseUnknownKeys(block, {"address", "mask", "gateway", "dns"}, where + ": ");
  else
    RefuseUnknownKeys(block, {"address", "mask", "gateway"}, where + ": ");
  Ipv4Block result;
  for (auto [key, field] : {std::pair{"address", &result.address}, std::pair{"mask", &result.mask},
                            std::pair{"gateway", &result.gateway}}) {
    const json* v = Member(block, key);
    if (v == nullptr) throw DescriptionError(where + "." + key + ": missing");
    *field = Address(*v, where + "." + key);
  }
  if (const json* dns = Member(block, "dns")) result.dns = AddressList(*dns, 8, where + ".dns");
  return result;
}

// Seconds after boot at which the link comes up; nullopt = never.
std::optional<double> Link(const json& value, const std::string& where) {
  if (value.is_string() && value.get<std::string>() == "up") return 0.0;
  if (value.is_string() && value.get<std::string>() == "down") return std::nullopt;
  if (value.is_number() && value.get<double>() >= 0 && value.get<double>() <= 86400) return value.get<double>();
  throw DescriptionError(where + ": expected \"up\", \"down\" or the seconds after boot at which it comes up");
}

std::string Dotted(const host::Ipv4& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

host::NetworkInterfaceOptions Interface(const json& nic, size_t index, size_t sameKind, const std::string& where) {
  if (!nic.is_object()) throw DescriptionError(where + "expected an object");
  RefuseUnknownKeys(nic, {"kind", "name", "mac", "link", "mediaDetection", "dhcp", "static", "ssid", "inRange"}, where);
  host::NetworkInterfaceOptions options;
  const std::string kind = Member(nic, "kind") ? Text(nic["kind"], where + "kind") : "wired";
  if (kind != "wired" && kind != "wireless") throw DescriptionError(where + "kind: expected \"wired\" or \"wireless\"");
  options.wireless = kind == "wireless";
  options.name = Member(nic, "name") ? Text(nic["name"], where + "name")
                                     : (options.wireless ? "wlan" : "eth") + std::to_string(sameKind);
  if (options.name.empty() || options.name.size() > 31) throw DescriptionError(where + "name: expected 1 to 31 characters");
  options.mac = {0x02, 0, 0, 0, 0, static_cast<UINT8>(index + 1)};
  if (const json* mac = Member(nic, "mac")) options.mac = Mac(*mac, where + "mac");
  if (const json* link = Member(nic, "link")) {
    if (options.wireless) throw DescriptionError(where + "link: a wireless interface's link comes up when it connects");
    options.linkUpAfterSeconds = Link(*link, where + "link");
  }
  options.mediaDetection = Flag(nic, "mediaDetection", true, where);
  if (const json* dhcp = Member(nic, "dhcp")) {
    const Ipv4Block lease = Ipv4Setup(*dhcp, true, where + "dhcp");
    options.lease = {lease.address, lease.mask, lease.gateway, lease.dns};
  }
  if (const json* manual = Member(nic, "static")) {
    const Ipv4Block setup = Ipv4Setup(*manual, true, where + "static");
    options.policy = Ip4Config2PolicyStatic;
    options.manualAddress = setup.address;
    options.manualMask = setup.mask;
    options.gateways = {setup.gateway};
    options.dnsServers = setup.dns;
  }
  for (const char* key : {"ssid", "inRange"})
    if (!options.wireless && Member(nic, key))
      throw DescriptionError(where + key + ": only a wireless interface has a profile");
  if (const json* ssid = Member(nic, "ssid")) {
    options.ssid = Text(*ssid, where + "ssid");
    if (options.ssid.empty() || options.ssid.size() > 32) throw DescriptionError(where + "ssid: expected 1 to 32 characters");
  }
  options.inRange = Flag(nic, "inRange", true, where);
  return options;
}

// The recovery's IPv4 settings as the download service holds them.
void RecoveryIpv4(const json& block, host::NetworkDownloadOptions& download) {
  const std::string where = "network.recoveryIpv4";
  if (!block.is_object()) throw DescriptionError(where + ": expected an object");
  RefuseUnknownKeys(block, {"static", "dns"}, where + ": ");
  if (const json* manual = Member(block, "static")) {
    const Ipv4Block setup = Ipv4Setup(*manual, false, where + ".static");
    download.byteSettings[NetworkSettingStaticIp] = 1;
    download.stringSettings[NetworkSettingStaticAddress] = Dotted(setup.address);
    download.stringSettings[NetworkSettingStaticMask] = Dotted(setup.mask);
    download.stringSettings[NetworkSettingStaticGateway] = Dotted(setup.gateway);
  }
  if (const json* dns = Member(block, "dns")) {
    std::string servers;
    for (const host::Ipv4& server : AddressList(*dns, 2, where + ".dns"))
      servers += (servers.empty() ? "" : ",") + Dotted(server);
    download.stringSettings[NetworkSettingDnsServers] = servers;
    download.byteSettings[NetworkSettingUseDhcpDns] = 1;
  }
}

}  // namespace

NetworkDescription ParseNetworkDescription(const json& network) {
  if (!network.is_object()) throw DescriptionError("network: expected an object");
  RefuseUnknownKeys(network, {"interfaces", "stackStart", "recoveryIpv4"}, "network: ");
  NetworkDescription d;
  if (const json* interfaces = Member(network, "interfaces")) {
    if (!interfaces->is_array()) throw DescriptionError("network.interfaces: expected an array");
    size_t wired = 0, wireless = 0;
    for (size_t i = 0; i < interfaces->size(); ++i) {
      const std::string where = "network.interfaces[" + std::to_string(i) + "]: ";
      const json& nic = (*interfaces)[i];
      const bool isWireless = nic.is_object() && nic.contains("kind") && nic["kind"] == "wireless";
      host::NetworkInterfaceOptions options = Interface(nic, i, isWireless ? wireless++ : wired++, where);
      for (const host::NetworkInterfaceOptions& other : d.network.interfaces) {
        if (other.mac == options.mac) throw DescriptionError(where + "mac: another interface has the same MAC");
        if (other.name == options.name) throw DescriptionError(where + "name: another interface is named " + other.name);
      }
      d.network.interfaces.push_back(options);
    }
  }
  d.network.networkStackStart = Flag(network, "stackStart", true, "network.");
  for (const host::NetworkInterfaceOptions& nic : d.network.interfaces)
    if (nic.wireless) d.network.wireless = host::WirelessConnectOptions{};
  if (const json* recovery = Member(network, "recoveryIpv4")) RecoveryIpv4(*recovery, d.download);
  return d;
}

}  // namespace sim
