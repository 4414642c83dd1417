// The pieces of the recovery's network bring-up: interface selection and the IPv4
// configuration of the chosen interface (saved before and put back after the fetch).
#pragma once
#include "uefi/uefi.h"

// Picks the interface for the network source: the first wired one with a link (waiting
// for the link where media detection is supported), else a wireless one when WirelessAllowed
// (connected through the wireless service), else the first one without media detection.
EFI_STATUS SelectRecoveryInterface(BOOLEAN WirelessAllowed, BOOLEAN Unmanaged, EFI_HANDLE* Interface);

// Saves the interface's IPv4 configuration, then applies the recovery's static or DHCP
// settings from the download service and hands it the DNS servers.
EFI_STATUS ConfigureRecoveryIpv4(EFI_HANDLE Interface);
// Puts back the configuration ConfigureRecoveryIpv4 saved (if any) and forgets it.
VOID RestoreRecoveryIpv4();
