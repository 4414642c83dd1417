// The protocol the firmware probe driver installs, so that the test application can tell
// that a driver image was loaded, relocated and entered correctly, and that calls across
// images use one calling convention.
#pragma once
#include "uefi/uefi.h"

constexpr EFI_GUID FIRMWARE_PROBE_PROTOCOL_GUID = {
    0x5d0b6f43, 0x9a2e, 0x4c71, {0xb8, 0x0d, 0x3e, 0x61, 0xa7, 0x52, 0xc4, 0x19}};

constexpr UINT32 FIRMWARE_PROBE_REVISION = 0x00010002;

// Describe's text for the probe's fixed arguments (formatted in the driver by lib/'s
// print formatter: %d, %a, %g and %r).
constexpr const CHAR16 FIRMWARE_PROBE_DESCRIPTION[] = u"probe 42 lib 5D0B6F43-9A2E-4C71-B80D-3E61A752C419 Not Found";

struct FIRMWARE_PROBE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ImageHandle;  // as the driver's entry point received it
  UINTN(EFIAPI* Describe)(CHAR16* Buffer, UINTN BufferSize);
  // Six arguments of mixed widths: the last two travel on the stack.
  UINT64(EFIAPI* WeightedSum)(UINT64 A, UINT32 B, UINT16 C, UINT8 D, UINT64 E, UINT64 F);
};

constexpr UINT64 FirmwareProbeWeightedSum(UINT64 A, UINT32 B, UINT16 C, UINT8 D, UINT64 E, UINT64 F) {
  return A + 2 * UINT64(B) + 3 * UINT64(C) + 4 * UINT64(D) + 5 * E + 6 * F;
}
