/*
 * Publishes the setup UI's texts in the HII database and installs a record that joins the
 * resulting handle with the string identifiers. The order is fixed: the services provide the
 * database, the database returns the handle, and the record needs that handle. A protocol call
 * that fails ends the process through Fail.
 */
#include "platform/host/components/string_provider_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hii/mSetupTexts.h"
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

// The identifiers have a meaning only within the package list behind `strings`, so the handle and
// the identifiers must come from the same texts.
SETUP_STRING_PROVIDER_PROTOCOL Record(EFI_HII_HANDLE strings) {
  // Value-initialized, so members not assigned below stay zero.
  SETUP_STRING_PROVIDER_PROTOCOL r{};
  r.Strings = strings;
  r.YesButton = STR_YES_BUTTON;
  r.NoButton = STR_NO_BUTTON;
  r.CancelButton = STR_CANCEL_BUTTON;
  r.SaveQuestion = STR_SAVE_QUESTION;
  r.ExitTitle = STR_EXIT_TITLE;
  r.SessionText18 = STR_SETUP_TITLE;
  r.SessionText20 = STR_PLEASE_WAIT;
  r.HelpButton = STR_HELP_BUTTON;
  r.NumericHint = STR_NUMERIC_HINT;
  r.OrderBrowseHint = STR_ORDER_BROWSE_HINT;
  r.OrderBrowseHintAlt = STR_ORDER_BROWSE_HINT_TOUCH;
  r.OrderMoveHint = STR_ORDER_MOVE_HINT;
  r.OrderMoveHintAlt = STR_ORDER_MOVE_HINT_TOUCH;
  r.BalloonClose = STR_CLOSE_BUTTON;
  r.GeneralHelp = STR_GENERAL_HELP;
  r.SessionText54 = STR_ENABLED;
  r.SessionText56 = STR_DISABLED;
  r.SessionText58 = STR_NOT_INSTALLED;
  r.StringHint = STR_STRING_HINT;
  return r;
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

  // Filled before the install, so code notified of the new protocol finds a complete record.
  gRecord = Record(strings);
  EFI_HANDLE handle = nullptr;
  status = bs->InstallProtocolInterface(&handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gRecord);
  if (EFI_ERROR(status)) Fail("cannot install the record", status);
  return gRecord;
}

}  // namespace host
