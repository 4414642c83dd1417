#include "os_recovery/network/ipv4_text.h"

#include "velk/recovery_network.h"

namespace {

bool IsDigit(CHAR8 c) { return c >= '0' && c <= '9'; }

// A decimal number at Text of at most Max; advances Text past it.
bool ParseDecimal(const CHAR8*& Text, UINT32 Max, UINT32* Value) {
  if (!IsDigit(*Text)) return false;
  UINT32 value = 0;
  while (IsDigit(*Text)) {
    value = value * 10 + static_cast<UINT32>(*Text++ - '0');
    if (value > Max) return false;
  }
  *Value = value;
  return true;
}

UINT32 ToHostOrder(const EFI_IPv4_ADDRESS& Address) {
  return static_cast<UINT32>(Address.Addr[0]) << 24 | static_cast<UINT32>(Address.Addr[1]) << 16 |
         static_cast<UINT32>(Address.Addr[2]) << 8 | Address.Addr[3];
}

bool IsAllZerosOrOnes(UINT32 HostPart, UINT32 HostMask) { return HostPart == 0 || HostPart == HostMask; }

}  // namespace

EFI_STATUS ParseIpv4Text(const CHAR8* Text, EFI_IPv4_ADDRESS* Address) {
  if (Text == nullptr || Address == nullptr) return EFI_INVALID_PARAMETER;
  EFI_IPv4_ADDRESS parsed;
  for (UINTN i = 0; i < 4; ++i) {
    if (i > 0 && *Text++ != '.') return EFI_INVALID_PARAMETER;
    UINT32 octet;
    if (!ParseDecimal(Text, 255, &octet)) return EFI_INVALID_PARAMETER;
    parsed.Addr[i] = static_cast<UINT8>(octet);
  }
  if (*Text == '/') {
    ++Text;
    UINT32 prefix;
    if (!ParseDecimal(Text, 32, &prefix)) return EFI_INVALID_PARAMETER;
  }
  if (*Text != '\0') return EFI_INVALID_PARAMETER;
  *Address = parsed;
  return EFI_SUCCESS;
}

EFI_STATUS CheckStaticIpv4(const EFI_IPv4_ADDRESS& Address, const EFI_IPv4_ADDRESS& Mask,
                           const EFI_IPv4_ADDRESS& Gateway) {
  const UINT32 mask = ToHostOrder(Mask);
  const UINT32 hostMask = ~mask;
  // Contiguous ones from the top: the host mask is of the form 0...01...1.
  if (mask == 0 || mask == 0xFFFFFFFFu || (hostMask & (hostMask + 1)) != 0) return NETWORK_STATUS_BAD_MASK;
  const UINT32 address = ToHostOrder(Address);
  const UINT32 gateway = ToHostOrder(Gateway);
  if (IsAllZerosOrOnes(address & hostMask, hostMask)) return NETWORK_STATUS_BAD_HOST_ADDRESS;
  if (IsAllZerosOrOnes(gateway & hostMask, hostMask)) return NETWORK_STATUS_BAD_GATEWAY;
  if ((gateway & mask) != (address & mask)) return NETWORK_STATUS_GATEWAY_OTHER_NET;
  return EFI_SUCCESS;
}
