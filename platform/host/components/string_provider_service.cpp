#include "platform/host/components/string_provider_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hii/mSetupTexts.h"
#include "platform/host/components/strings/setup_texts_record.h"
#include "platform/host/hii/hii_services.h"
#include "uefi/protocol/hii_database.h"

namespace host {
namespace {

// Static because the installed interface is a pointer to it. A later install overwrites it in
// place, so interfaces installed earlier show the new handle too.
SETUP_STRING_PROVIDER_PROTOCOL gRecord;

[[noreturn]] void Fail(const char* what, EFI_STATUS status) {
  std::fprintf(stderr, "velk: string provider: %s (status 0x%llx)\n", what, static_cast<unsigned long long>(status));
  std::abort();
}

// The compiled string packages between a package-list header and the end package.
std::vector<UINT8> PackageList() {
  // The end package is a header without data, so its length is just its own size.
  const EFI_HII_PACKAGE_HEADER end = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};
  // The length in the list header covers the whole list, itself included: 1000 bytes of texts with
  // a 20-byte header and a 4-byte end package give 1024.
  const UINT32 total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + mSetupTextsSize + sizeof(end);
  const EFI_HII_PACKAGE_LIST_HEADER header = {SETUP_TEXTS_PACKAGE_LIST_GUID, total};
  std::vector<UINT8> list(total);
  std::memcpy(list.data(), &header, sizeof(header));
  std::memcpy(list.data() + sizeof(header), mSetupTexts, mSetupTextsSize);
  std::memcpy(list.data() + sizeof(header) + mSetupTextsSize, &end, sizeof(end));
  return list;
}

}  // namespace

const SETUP_STRING_PROVIDER_PROTOCOL& InstallSetupStringProvider(Platform& platform) {
  InstallHiiServices(platform);
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  EFI_STATUS status =
      bs->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&database));
  if (EFI_ERROR(status)) Fail("no HII database", status);

  const std::vector<UINT8> list = PackageList();
  EFI_HII_HANDLE strings = nullptr;
  status = database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                    nullptr, &strings);
  if (EFI_ERROR(status)) Fail("cannot publish the texts", status);

  gRecord = SetupTextsRecord(strings);
  EFI_HANDLE handle = nullptr;
  status = bs->InstallProtocolInterface(&handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gRecord);
  if (EFI_ERROR(status)) Fail("cannot install the record", status);
  return gRecord;
}

}  // namespace host
