// Entry point of the setup UI driver: publishes its five protocols, its string package and
// the ready-to-boot notification. Nothing is drawn and no input is read at load.
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/ready_to_boot.h"
#include "setup_ui/core/ui_strings.h"

namespace {

constexpr UINT32 kUefi20Revision = 0x00020000;

EFI_STATUS InstallOnNewHandle(const EFI_GUID* Protocol, VOID* Interface) {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, Protocol, Interface, nullptr);
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE /*ImageHandle*/, EFI_SYSTEM_TABLE* SystemTable) {
  // Without the launch and exit protocols the other services are left out as well; the
  // later installs and the package registration may fail without consequence.
  if (!EFI_ERROR(InstallOnNewHandle(&SETUP_UI_LAUNCH_PROTOCOL_GUID, &mLaunchProtocol)) &&
      !EFI_ERROR(InstallOnNewHandle(&SETUP_UI_EXIT_PROTOCOL_GUID, &mExitProtocol))) {
    InstallOnNewHandle(&SETUP_UI_DIALOG_PROTOCOL_GUID, &mDialogProtocol);
    InstallOnNewHandle(&SETUP_UI_MENU_PROTOCOL_GUID, &mMenuProtocol);
    InstallOnNewHandle(&SETUP_UI_MODE_PROTOCOL_GUID, &mModeProtocol);
    UiRegisterStringPackage();
  }
  // Event groups need UEFI 2.0; older firmware gets no ready-to-boot notification.
  if (SystemTable->Hdr.Revision >= kUefi20Revision) UiRegisterReadyToBoot();
  return EFI_SUCCESS;
}
