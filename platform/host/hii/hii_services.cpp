#include "platform/host/hii/hii_services.h"

#include <cstring>
#include <memory>

#include "platform/host/hii/hii_protocols.h"
#include "platform/host/hii/hii_strings.h"

namespace host {
namespace hii {

// Each protocol record stores `this` so that ServicesOf can get back here. The object must
// therefore stay at one address, which the owning unique_ptr ensures.
HiiServices::HiiServices(EFI_BOOT_SERVICES* bs)
    : bootServices(bs),
      databaseProtocol{MakeDatabaseProtocol(), this},
      stringProtocol{MakeStringProtocol(), this},
      routingProtocol{MakeConfigRoutingProtocol(), this},
      imageProtocol{MakeImageProtocol(), this} {}

EFI_STRING PoolString(EFI_BOOT_SERVICES* bs, const std::u16string& text) {
  VOID* buffer = nullptr;
  // Bytes with the terminator: "abc" takes (3 + 1) * 2 = 8.
  const UINTN size = (text.size() + 1) * sizeof(CHAR16);
  if (EFI_ERROR(bs->AllocatePool(EfiBootServicesData, size, &buffer))) return nullptr;
  std::memcpy(buffer, text.c_str(), size);
  return static_cast<EFI_STRING>(buffer);
}

namespace {

// The services of the platform that exists now; replaced when another installs HII.
std::unique_ptr<HiiServices>& CurrentServices() {
  static std::unique_ptr<HiiServices> services;
  return services;
}

const HiiDatabase* DatabaseOf(Platform& platform) {
  VOID* interface = nullptr;
  if (EFI_ERROR(platform.BootServices()->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &interface)))
    return nullptr;
  auto& services = CurrentServices();
  // The slot may belong to a different platform, so the located interface is only compared by
  // address and not read.
  if (!services || interface != &services->databaseProtocol.protocol) return nullptr;
  return &services->database;
}

}  // namespace
}  // namespace hii

void InstallHiiServices(Platform& platform) {
  auto& services = hii::CurrentServices();
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  VOID* existing = nullptr;
  if (!EFI_ERROR(bs->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &existing))) return;  // already there
  // Fills the slot before installing, because the interfaces registered below point into this
  // object. Any earlier HiiServices is destroyed here.
  services = std::make_unique<hii::HiiServices>(bs);
  // Starts null, so the first install creates a handle and the later ones add their protocols to
  // it.
  EFI_HANDLE handle = nullptr;
  const std::pair<const EFI_GUID*, VOID*> protocols[] = {
      {&EFI_HII_DATABASE_PROTOCOL_GUID, &services->databaseProtocol.protocol},
      {&EFI_HII_STRING_PROTOCOL_GUID, &services->stringProtocol.protocol},
      {&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &services->routingProtocol.protocol},
      {&EFI_HII_IMAGE_PROTOCOL_GUID, &services->imageProtocol.protocol},
  };
  for (const auto& [guid, interface] : protocols) bs->InstallProtocolInterface(&handle, guid, EFI_NATIVE_INTERFACE, interface);
}

std::vector<HiiPackageListInfo> ListHiiPackageLists(Platform& platform) {
  std::vector<HiiPackageListInfo> lists;
  const hii::HiiDatabase* database = hii::DatabaseOf(platform);
  if (!database) return lists;
  for (const auto& record : database->Lists()) {
    HiiPackageListInfo info{record->handle, record->guid, record->driverHandle, {}, {}, {}};
    for (const auto& package : record->packages) {
      info.packageTypes.push_back(package->Type());
      if (package->Type() == EFI_HII_PACKAGE_FORMS) info.formsPackages.push_back(package->Data());
    }
    for (const auto* strings : record->StringPackages()) info.languages.push_back(strings->PrimaryLanguage());
    lists.push_back(std::move(info));
  }
  return lists;
}

std::vector<std::pair<EFI_STRING_ID, std::u16string>> GetHiiStrings(Platform& platform, EFI_HII_HANDLE handle,
                                                                    const std::string& language) {
  std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings;
  const hii::HiiDatabase* database = hii::DatabaseOf(platform);
  const hii::PackageListRecord* record = database ? database->Find(handle) : nullptr;
  if (!record) return strings;
  // Several packages may share a language; their strings are appended package by package.
  for (const auto* package : record->StringPackages())
    if (package->HasLanguage(language))
      for (const auto& [id, entry] : package->Strings()) strings.emplace_back(id, entry.text);
  return strings;
}

std::optional<std::u16string> GetHiiString(Platform& platform, EFI_HII_HANDLE handle, EFI_STRING_ID id,
                                           const std::string& language) {
  // Takes the first match. Moving the text out is fine because the vector is a temporary of this
  // call.
  for (auto& [stringId, text] : GetHiiStrings(platform, handle, language))
    if (stringId == id) return std::move(text);
  return std::nullopt;
}

}  // namespace host
