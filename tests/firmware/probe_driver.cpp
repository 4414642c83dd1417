// A small driver image for the firmware harness: installs FIRMWARE_PROBE_PROTOCOL on a
// new handle. Its table is static data holding function addresses, so a wrongly
// relocated image shows as pointers outside the loaded image.
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/print.h"
#include "tests/firmware/probe_protocol.h"

namespace {

UINTN EFIAPI Describe(CHAR16* Buffer, UINTN BufferSize) {
  return UnicodeSPrint(Buffer, BufferSize, u"probe %d %a %g %r", 42, "lib", &FIRMWARE_PROBE_PROTOCOL_GUID,
                       EFI_NOT_FOUND);
}

UINT64 EFIAPI WeightedSum(UINT64 A, UINT32 B, UINT16 C, UINT8 D, UINT64 E, UINT64 F) {
  return FirmwareProbeWeightedSum(A, B, C, D, E, F);
}

FIRMWARE_PROBE_PROTOCOL mProbe = {FIRMWARE_PROBE_REVISION, nullptr, Describe, WeightedSum};

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE*) {
  mProbe.ImageHandle = ImageHandle;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &FIRMWARE_PROBE_PROTOCOL_GUID, &mProbe, nullptr);
}
