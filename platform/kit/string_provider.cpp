// The setup UI's fixed texts: a package list of the kit's own and the record naming its ids.
#include "hii/mKitSetupTexts.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "platform/host/components/strings/setup_texts_record.h"
#include "platform/kit/kit.h"
#include "velk/setup_string_provider.h"

namespace {

constexpr EFI_GUID kKitTextsPackageListGuid = {
    0x5e0c7a2b, 0x3f41, 0x4d8e, {0x9a, 0x16, 0x7b, 0x2d, 0xc4, 0x81, 0x0e, 0x53}};

// Stays valid for the rest of the boot, as the UI relies on.
constinit SETUP_STRING_PROVIDER_PROTOCOL mStringProvider = {};

}  // namespace

EFI_STATUS InstallKitStringProvider() {
  // HiiAddPackages takes the packages behind a UINT32 length that counts itself.
  const UINT32 framedSize = static_cast<UINT32>(sizeof(UINT32) + mKitSetupTextsSize);
  UINT8* framed = static_cast<UINT8*>(AllocatePool(framedSize));
  if (framed == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMem(framed, &framedSize, sizeof framedSize);
  CopyMem(framed + sizeof framedSize, mKitSetupTexts, mKitSetupTextsSize);
  const EFI_HII_HANDLE texts = HiiAddPackages(&kKitTextsPackageListGuid, nullptr, framed, nullptr);
  FreePool(framed);
  if (texts == nullptr) return EFI_OUT_OF_RESOURCES;

  mStringProvider = SetupTextsRecord(texts);
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                       &mStringProvider);
}
