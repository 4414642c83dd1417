// The notice shown when a boot image is refused by Secure Boot verification. Its package
// is published only while the notice is up.
#include "hii/mSecureBootNotice.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "os_recovery/screens/screens.h"
#include "velk/platform_mode.h"
#include "velk/recovery_dialogs.h"

namespace {

BOOLEAN PlatformInSpecialMode() {
  PLATFORM_MODE_QUERY_PROTOCOL* query = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&PLATFORM_MODE_QUERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&query))) ||
      query == nullptr)
    return FALSE;
  return query->IsSpecialMode();
}

BOOLEAN SecureBootEnabled() {
  PoolPtr<UINT8> value;
  UINTN size = 0;
  if (EFI_ERROR(GetEfiGlobalVariable2(u"SecureBoot", reinterpret_cast<VOID**>(value.OutParam()), &size))) return FALSE;
  return size >= 1 && value[0] == 1;
}

}  // namespace

EFI_HII_HANDLE AddSecureBootNoticeStrings() {
  return PublishStringPackages(&SECURE_BOOT_NOTICE_PACKAGE_GUID, mSecureBootNotice, mSecureBootNoticeSize);
}

VOID ShowSecureBootNotice() {
  if (PlatformInSpecialMode() || !SecureBootEnabled()) return;
  CODE_CONFIRM_DIALOG_PROTOCOL* notice = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&CODE_CONFIRM_DIALOG_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&notice))) ||
      notice == nullptr)
    return;
  EFI_HII_HANDLE package = AddSecureBootNoticeStrings();
  if (package == nullptr) return;
  PoolPtr<CHAR16> title(HiiGetString(package, STR_SECURE_BOOT_TITLE, nullptr));
  PoolPtr<CHAR16> refused(HiiGetString(package, STR_SECURE_BOOT_NOT_AUTHENTICATED, nullptr));
  PoolPtr<CHAR16> pressEnter(HiiGetString(package, STR_SECURE_BOOT_PRESS_ENTER, nullptr));
  if (title && refused && pressEnter) {
    const CHAR16* lines[] = {refused.Get(), pressEnter.Get()};
    const EFI_INPUT_KEY enter = {0, u'\r'};
    UINTN keyIndex = 0;
    BeginRecoveryWindow();
    notice->ShowNotice(title.Get(), lines, 2, &enter, 1, FALSE, 0, &keyIndex, TRUE);
    EndRecoveryWindow();
  }
  HiiRemovePackages(package);
}
