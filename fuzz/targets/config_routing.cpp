// Configuration strings through the HII configuration routing service, as a browser or a
// driver sends them: extracted and routed (to a driver whose package list declares the
// store "Store", answering through the same service), converted between blocks and
// strings, searched for alternative configurations, and checked against a ConfigHdr.
// Input: the UTF-16 text of the string (byte pairs, little endian).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/config_string.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "tests/hii/package_builder.h"
#include "tests/setup_ui_forms/ifr_package.h"
#include "uefi/device_path_base.h"
#include "uefi/protocol/hii_config_access.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_database.h"

namespace {

constexpr EFI_GUID kStoreGuid = {0x0c7a3e51, 0x29d4, 0x4f6b, {0x8e, 0x13, 0x5a, 0x90, 0x2b, 0x61, 0xcd, 0x07}};
constexpr UINT16 kStoreSize = 32;

EFI_HII_CONFIG_ROUTING_PROTOCOL* gRouting = nullptr;
UINT8 gStore[kStoreSize];

// The driver's side: its store through the routing service's block conversions.
EFI_STATUS EFIAPI DriverExtract(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Request, EFI_STRING* Progress,
                                EFI_STRING* Results) {
  if (Request == nullptr || Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  return gRouting->BlockToConfig(gRouting, Request, gStore, sizeof(gStore), Results, Progress);
}

EFI_STATUS EFIAPI DriverRoute(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Configuration,
                              EFI_STRING* Progress) {
  if (Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  UINTN size = sizeof(gStore);
  return gRouting->ConfigToBlock(gRouting, Configuration, gStore, &size, Progress);
}

EFI_STATUS EFIAPI DriverCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8,
                                 EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_UNSUPPORTED;
}

EFI_HII_CONFIG_ACCESS_PROTOCOL gAccess = {DriverExtract, DriverRoute, DriverCallback};

// A vendor hardware node with the store's GUID, then the end node.
struct DRIVER_PATH {
  UINT8 Vendor[4];
  EFI_GUID Guid;
  UINT8 End[4];
} gDriverPath = {{1, 4, 20, 0}, kStoreGuid, {0x7F, 0xFF, 4, 0}};

std::vector<UINT8> StorePackage() {
  std::vector<UINT8> name = {'S', 't', 'o', 'r', 'e', 0};
  IfrPackage forms;
  forms.FormSet(kStoreGuid);
  std::vector<UINT8> body(reinterpret_cast<const UINT8*>(&kStoreGuid), reinterpret_cast<const UINT8*>(&kStoreGuid) + 16);
  body.insert(body.end(), {1, 0, kStoreSize, 0});
  body.insert(body.end(), name.begin(), name.end());
  forms.Raw({EFI_IFR_VARSTORE_OP, static_cast<UINT8>(body.size() + 2)});
  for (UINT8 b : body) forms.Raw({b});
  forms.End();
  return forms.Bytes();
}

void FreeString(EFI_STRING text) {
  if (text != nullptr) FreePool(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::u16string text = fuzz::Utf16Of(data, size);

  fuzz::FuzzPlatform platform;
  host::InstallHiiServices(*platform);
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&database));
  gBS->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&gRouting));
  for (UINT16 i = 0; i < kStoreSize; ++i) gStore[i] = static_cast<UINT8>(i * 7 + 1);
  EFI_HANDLE driver = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, &gDriverPath,
                                         &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &gAccess, nullptr);
  std::vector<UINT8> list = hii_test::PackageList(kStoreGuid, {StorePackage()});
  EFI_HII_HANDLE handle = nullptr;
  database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()), driver, &handle);

  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  gRouting->ExtractConfig(gRouting, text.c_str(), &progress, &results);
  FreeString(results);
  gRouting->RouteConfig(gRouting, text.c_str(), &progress);
  results = nullptr;
  UINT8 block[64];
  for (size_t i = 0; i < sizeof(block); ++i) block[i] = static_cast<UINT8>(0xA0 + i);
  gRouting->BlockToConfig(gRouting, text.c_str(), block, sizeof(block), &results, &progress);
  FreeString(results);
  UINTN blockSize = sizeof(block);
  gRouting->ConfigToBlock(gRouting, text.c_str(), block, &blockSize, &progress);
  const UINT16 altIds[] = {0, 1};
  for (const UINT16& id : altIds) {
    results = nullptr;
    gRouting->GetAltConfig(gRouting, text.c_str(), &kStoreGuid, u"Store",
                           reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(&gDriverPath), &id, &results);
    FreeString(results);
  }
  results = nullptr;
  gRouting->GetAltConfig(gRouting, text.c_str(), nullptr, nullptr, nullptr, nullptr, &results);
  FreeString(results);
  HiiIsConfigHdrMatch(text.c_str(), &kStoreGuid, u"Store");

  database->RemovePackageList(database, handle);
  gBS->UninstallMultipleProtocolInterfaces(driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, &gDriverPath,
                                           &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &gAccess, nullptr);
  return 0;
}
