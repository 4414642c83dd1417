// The IPv4 text form of the recovery's static network settings and the checks a static
// address, mask and gateway must pass.
#pragma once
#include "uefi/base.h"

// "a.b.c.d" with four decimal numbers 0..255 each beginning with a digit, optionally
// followed by "/n" (prefix length 0..32, accepted and ignored); nothing may follow.
// EFI_INVALID_PARAMETER for anything else.
EFI_STATUS ParseIpv4Text(const CHAR8* Text, EFI_IPv4_ADDRESS* Address);

// Checks in this order: the mask (not 0, not all ones, ones contiguous from the top), the
// address's and the gateway's host parts (neither all zeros nor all ones), and that the
// gateway is on the address's network. EFI_SUCCESS or the network-service status of the
// first failed check.
EFI_STATUS CheckStaticIpv4(const EFI_IPv4_ADDRESS& Address, const EFI_IPv4_ADDRESS& Mask,
                           const EFI_IPv4_ADDRESS& Gateway);
