// The IPv4 text form of the static settings and the checks on address, mask and gateway.
#include <gtest/gtest.h>

#include <array>

#include "os_recovery/network/ipv4_text.h"
#include "velk/recovery_network.h"

namespace {

TEST(Ipv4Text, AcceptsDottedQuadsWithAnOptionalPrefix) {
  struct Case {
    const char* text;
    bool accepted;
    std::array<UINT8, 4> address;
  } const cases[] = {
      {"10.1.2.3", true, {10, 1, 2, 3}},
      {"10.1.2.3/24", true, {10, 1, 2, 3}},  // the prefix length is accepted and ignored
      {"255.255.255.255/0", true, {255, 255, 255, 255}},
      {"0.0.0.0/32", true, {0, 0, 0, 0}},
      {"010.001.2.3", true, {10, 1, 2, 3}},
      {"10.1.2.3/33", false, {}},
      {"10.1.2", false, {}},
      {"10.1.2.3.4", false, {}},
      {"10.1.2.256", false, {}},
      {"10.1.2.3/", false, {}},
      {"10.1.2.3 ", false, {}},
      {" 10.1.2.3", false, {}},
      {"10..2.3", false, {}},
      {"10.1.2.-3", false, {}},
      {"10.1.2.99999999999", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    EFI_IPv4_ADDRESS address = {{9, 9, 9, 9}};
    const EFI_STATUS status = ParseIpv4Text(c.text, &address);
    ASSERT_EQ(status, c.accepted ? EFI_SUCCESS : EFI_INVALID_PARAMETER) << '"' << c.text << '"';
    if (c.accepted)
      EXPECT_EQ(std::to_array(address.Addr), c.address) << c.text;
    else
      EXPECT_EQ(address.Addr[0], 9) << "untouched on failure: " << c.text;
  }
}

TEST(Ipv4Text, StaticSettingsAreCheckedInOrder) {
  struct Case {
    std::array<UINT8, 4> address, mask, gateway;
    EFI_STATUS status;
  } const cases[] = {
      {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, EFI_SUCCESS},
      {{10, 0, 0, 255}, {255, 255, 255, 0}, {10, 0, 0, 1}, NETWORK_STATUS_BAD_HOST_ADDRESS},
      {{10, 0, 0, 0}, {255, 255, 255, 0}, {10, 0, 0, 1}, NETWORK_STATUS_BAD_HOST_ADDRESS},
      {{10, 0, 0, 5}, {255, 0, 255, 0}, {10, 0, 0, 1}, NETWORK_STATUS_BAD_MASK},
      {{10, 0, 0, 5}, {0, 0, 0, 0}, {10, 0, 0, 1}, NETWORK_STATUS_BAD_MASK},
      {{10, 0, 0, 5}, {255, 255, 255, 255}, {10, 0, 0, 1}, NETWORK_STATUS_BAD_MASK},
      {{10, 0, 0, 255}, {255, 0, 255, 0}, {10, 0, 0, 0}, NETWORK_STATUS_BAD_MASK},  // the mask first
      {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 255}, NETWORK_STATUS_BAD_GATEWAY},
      {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 1, 1}, NETWORK_STATUS_GATEWAY_OTHER_NET},
      {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 1, 255}, NETWORK_STATUS_BAD_GATEWAY},  // host part before network
      {{172, 16, 3, 4}, {255, 240, 0, 0}, {172, 31, 255, 254}, EFI_SUCCESS},
      {{192, 168, 1, 1}, {255, 255, 255, 254}, {192, 168, 1, 0}, NETWORK_STATUS_BAD_HOST_ADDRESS},  // /31 has no hosts
  };
  for (const Case& c : cases) {
    EFI_IPv4_ADDRESS a, m, g;
    std::copy(c.address.begin(), c.address.end(), a.Addr);
    std::copy(c.mask.begin(), c.mask.end(), m.Addr);
    std::copy(c.gateway.begin(), c.gateway.end(), g.Addr);
    EXPECT_EQ(CheckStaticIpv4(a, m, g), c.status)
        << int(c.address[3]) << " mask " << int(c.mask[1]) << "." << int(c.mask[3]) << " gw " << int(c.gateway[2])
        << "." << int(c.gateway[3]);
  }
}

}  // namespace
