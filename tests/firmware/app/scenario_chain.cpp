// Scenario "chain": application -> LoadImage/StartImage of a driver .efi -> protocol
// installed by the driver -> calls across the two images.
#include "lib/globals.h"
#include "lib/unicode_string.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "tests/firmware/probe_protocol.h"
#include "uefi/protocol/loaded_image.h"

namespace {

// The range is half open: with base 0x1000 and size 0x200, address 0x11ff is inside and 0x1200 is
// not.
bool Contains(const EFI_LOADED_IMAGE_PROTOCOL* Image, const VOID* Address) {
  const auto base = reinterpret_cast<UINTN>(Image->ImageBase);
  const auto at = reinterpret_cast<UINTN>(Address);
  return at >= base && at < base + Image->ImageSize;
}

}  // namespace

// A failed step that later ones depend on ends the scenario, because the handle or pointer it
// should deliver would be unusable. The remaining checks are recorded and the run goes on.
void RunChainScenario(CheckList& Check) {
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadDriverFromOwnVolume(u"\\velk\\FirmwareProbeDxe.efi", &image);
  HarnessLog("LoadImage: %r", status);
  if (!Check(!EFI_ERROR(status), "probe driver loads")) return;

  // The loaded-image protocol exists as soon as LoadImage succeeds, so the image can be examined
  // before any of its code runs.
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  status = gBS->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&loaded));
  if (!Check(!EFI_ERROR(status), "probe driver has a loaded-image protocol")) return;
  Check(loaded->ImageCodeType == EfiBootServicesCode, "probe driver is loaded as boot-service code");

  status = StartDriver(image);
  HarnessLog("StartImage: %r", status);
  if (!Check(!EFI_ERROR(status), "probe driver starts")) return;

  FIRMWARE_PROBE_PROTOCOL* probe = nullptr;
  // This lookup returns the first instance in the system, whoever installed it. The image handle
  // and address checks below tie the table to the driver loaded here.
  status = gBS->LocateProtocol(&FIRMWARE_PROBE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&probe));
  if (!Check(!EFI_ERROR(status), "probe protocol is installed")) return;

  Check(probe->Revision == FIRMWARE_PROBE_REVISION, "probe revision");
  Check(probe->ImageHandle == image, "driver entry received its own image handle");
  // The table is static data: its function addresses are right only if the loader
  // applied the image's base relocations.
  Check(Contains(loaded, probe) && Contains(loaded, reinterpret_cast<const VOID*>(probe->Describe)) &&
            Contains(loaded, reinterpret_cast<const VOID*>(probe->WeightedSum)),
        "probe table and functions lie inside the loaded driver image");

  CHAR16 text[96] = {};
  // The size passed is in bytes, 192 for 96 characters, while the returned length is compared with
  // a character count that excludes the NUL.
  const UINTN length = probe->Describe(text, sizeof text);
  HarnessLog("Describe: %s", text);
  Check(length == StrLen(FIRMWARE_PROBE_DESCRIPTION) && StrCmp(text, FIRMWARE_PROBE_DESCRIPTION) == 0,
        "driver's print formatter output");

  // The same sum is computed in this image and compared with the driver's result. Under the x64
  // UEFI calling convention the first four arguments travel in registers and e and f on the stack,
  // so both ways of passing are exercised.
  constexpr UINT64 a = 0x1122334455667788ull, e = 0x0102030405060708ull, f = 0x7fffffff00000001ull;
  constexpr UINT32 b = 0xdeadbeef;
  constexpr UINT16 c = 0xbeef;
  constexpr UINT8 d = 0xa5;
  Check(probe->WeightedSum(a, b, c, d, e, f) == FirmwareProbeWeightedSum(a, b, c, d, e, f),
        "six mixed-width arguments across images");
}
