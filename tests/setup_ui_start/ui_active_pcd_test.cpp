// The UI-active PCD kept by the raise/restore pair around sessions and dialogs.
#include <gtest/gtest.h>

#include "driver_boot.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "uefi/protocol/pcd.h"
#include "platform/host/components/pcd_service.h"
#include "setup_ui/core/ui_active_pcd.h"
#include "setup_ui/core/ui_state.h"
#include "velk/platform_pcd.h"

namespace {

// Reads the UI-active PCD straight from the host's PCD database, so the pair under test is checked
// without its own code. SetUiActive writes there too, and the tests place these two around raise
// and restore calls. The pair shares one piece of state, mUiActivePcdSave, so the order of calls
// decides whether a restore writes a value or only remembers one.
bool UiActive() {
  return host::CurrentPcds().Get(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, host::PcdWidth::Boolean).value();
}
void SetUiActive(bool value) {
  ASSERT_EQ(host::CurrentPcds().Set(&PLATFORM_PCD_TOKEN_SPACE_GUID, UI_ACTIVE_PCD_TOKEN, host::PcdWidth::Boolean, value),
            EFI_SUCCESS);
}

TEST(UiActivePcd, RaiseSetsTrueAndRestoreGivesBackTheEarlierValue) {
  // Both starting values are needed: with FALSE alone, a restore that always wrote FALSE would
  // pass.
  for (bool before : {false, true}) {
    DriverBoot boot;
    SetUiActive(before);
    UiRaiseActivePcd();
    EXPECT_TRUE(UiActive());
    UiRestoreActivePcd();
    EXPECT_EQ(UiActive(), before);
  }
}

TEST(UiActivePcd, DialogInsideASessionLeavesItRaised) {
  DriverBoot boot;
  UiRaiseActivePcd();    // the session
  UiRaiseActivePcd();    // a dialog: remembers TRUE
  UiRestoreActivePcd();  // the dialog ends
  EXPECT_TRUE(UiActive());
}

TEST(UiActivePcd, RestoreWithoutRaiseOnlyRemembers) {
  DriverBoot boot;
  SetUiActive(true);
  UiRestoreActivePcd();  // remembers TRUE, writes nothing
  EXPECT_TRUE(UiActive());
  SetUiActive(false);
  UiRestoreActivePcd();  // now writes the remembered TRUE back
  EXPECT_TRUE(UiActive());
}

TEST(UiActivePcd, WithoutAPcdServiceBothAreNoOps) {
  DriverBoot boot({}, {}, false);
  // The platform without its PCD protocols.
  for (const EFI_GUID* guid : {&EFI_PCD_PROTOCOL_GUID, &PCD_PROTOCOL_GUID}) {
    VOID* interface = nullptr;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(guid, nullptr, &interface), EFI_SUCCESS);
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, guid, nullptr, &count, &handles), EFI_SUCCESS);
    // Uninstalling needs the handle, which LocateProtocol does not give. It is copied out before
    // the buffer is freed.
    handle = handles[0];
    FreePool(handles);
    ASSERT_EQ(gBS->UninstallProtocolInterface(handle, guid, interface), EFI_SUCCESS);
  }
  ResetUiDriverGlobals();
  UiRaiseActivePcd();
  // UiActive still works here because it asks the database, not the removed protocols.
  EXPECT_FALSE(UiActive()) << "nothing reached the PCD database";
  EXPECT_FALSE(mUiActivePcdSave.Saved);
  UiRestoreActivePcd();
  EXPECT_FALSE(mUiActivePcdSave.Saved);
}

}  // namespace
