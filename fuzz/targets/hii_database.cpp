// Package lists handed to the HII database as a driver hands them: the list is added, then
// read back through every service a consumer uses (export, listing by type, languages,
// strings, images, keyboard layouts), replaced by itself and removed.
// Input: a package list; its header's length is set to the input's size, since the
// database trusts the caller for it.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "platform/host/hii/hii_services.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_image.h"
#include "uefi/protocol/hii_string.h"

namespace {

template <typename T> T* Locate(const EFI_GUID& guid) {
  VOID* interface = nullptr;
  gBS->LocateProtocol(&guid, nullptr, &interface);
  return static_cast<T*>(interface);
}

void ReadStrings(EFI_HII_STRING_PROTOCOL* strings, EFI_HII_HANDLE handle) {
  UINTN size = 0;
  CHAR8 probe = 0;
  if (strings->GetLanguages(strings, handle, &probe, &size) != EFI_BUFFER_TOO_SMALL) return;
  std::vector<CHAR8> languages(size + 1);
  if (EFI_ERROR(strings->GetLanguages(strings, handle, languages.data(), &size))) return;
  // Each language, then the strings of the first ids in it.
  for (CHAR8* at = languages.data(); *at != 0;) {
    CHAR8* end = at;
    while (*end != 0 && *end != ';') ++end;
    const bool last = *end == 0;
    *end = 0;
    UINTN secondarySize = 0;
    strings->GetSecondaryLanguages(strings, handle, at, &probe, &secondarySize);
    for (EFI_STRING_ID id = 0; id < 24; ++id) {
      UINTN textSize = 0;
      CHAR16 none = 0;
      if (strings->GetString(strings, at, handle, id, &none, &textSize, nullptr) != EFI_BUFFER_TOO_SMALL) continue;
      std::vector<CHAR16> text(textSize / sizeof(CHAR16) + 1);
      EFI_FONT_INFO* font = nullptr;
      if (!EFI_ERROR(strings->GetString(strings, at, handle, id, text.data(), &textSize, &font)) && font != nullptr)
        gBS->FreePool(font);
    }
    if (last) break;
    at = end + 1;
  }
}

void ReadImages(EFI_HII_IMAGE_PROTOCOL* images, EFI_HII_HANDLE handle) {
  for (EFI_IMAGE_ID id = 1; id < 8; ++id) {
    EFI_IMAGE_INPUT image{};
    if (!EFI_ERROR(images->GetImage(images, handle, id, &image)) && image.Bitmap != nullptr)
      gBS->FreePool(image.Bitmap);
  }
}

void ReadKeyboardLayouts(EFI_HII_DATABASE_PROTOCOL* database) {
  UINT16 size = 0;
  EFI_GUID probe{};
  if (database->FindKeyboardLayouts(database, &size, &probe) != EFI_BUFFER_TOO_SMALL) return;
  std::vector<EFI_GUID> guids(size / sizeof(EFI_GUID) + 1);
  if (EFI_ERROR(database->FindKeyboardLayouts(database, &size, guids.data()))) return;
  for (UINT16 i = 0; i < size / sizeof(EFI_GUID); ++i) {
    UINT16 layoutSize = 0;
    EFI_HII_KEYBOARD_LAYOUT none{};
    if (database->GetKeyboardLayout(database, &guids[i], &layoutSize, &none) != EFI_BUFFER_TOO_SMALL) continue;
    std::vector<UINT8> layout(layoutSize);
    database->GetKeyboardLayout(database, &guids[i], &layoutSize,
                                reinterpret_cast<EFI_HII_KEYBOARD_LAYOUT*>(layout.data()));
    database->SetKeyboardLayout(database, &guids[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || size > (1u << 20)) return 0;
  std::vector<UINT8> list(data, data + size);
  const auto length = static_cast<UINT32>(size);
  std::memcpy(list.data() + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &length, sizeof(length));
  const auto* header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data());

  fuzz::FuzzPlatform platform;
  host::InstallHiiServices(*platform);
  auto* database = Locate<EFI_HII_DATABASE_PROTOCOL>(EFI_HII_DATABASE_PROTOCOL_GUID);
  auto* strings = Locate<EFI_HII_STRING_PROTOCOL>(EFI_HII_STRING_PROTOCOL_GUID);
  auto* images = Locate<EFI_HII_IMAGE_PROTOCOL>(EFI_HII_IMAGE_PROTOCOL_GUID);

  EFI_HII_HANDLE handle = nullptr;
  if (EFI_ERROR(database->NewPackageList(database, header, nullptr, &handle))) return 0;
  UINTN exportSize = 0;
  EFI_HII_PACKAGE_LIST_HEADER probe{};
  if (database->ExportPackageLists(database, handle, &exportSize, &probe) == EFI_BUFFER_TOO_SMALL) {
    std::vector<UINT8> exported(exportSize);
    database->ExportPackageLists(database, handle, &exportSize,
                                 reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(exported.data()));
  }
  for (UINT8 type : {EFI_HII_PACKAGE_TYPE_ALL, EFI_HII_PACKAGE_FORMS, EFI_HII_PACKAGE_STRINGS}) {
    EFI_HII_HANDLE handles[4];
    UINTN handlesSize = sizeof(handles);
    database->ListPackageLists(database, type, nullptr, &handlesSize, handles);
  }
  ReadStrings(strings, handle);
  ReadImages(images, handle);
  ReadKeyboardLayouts(database);
  database->UpdatePackageList(database, handle, header);
  ReadStrings(strings, handle);
  database->RemovePackageList(database, handle);
  return 0;
}
