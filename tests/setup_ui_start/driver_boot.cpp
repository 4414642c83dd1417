/*
 * Brings up a host platform for a test in a fixed order: library globals, HII, components, then
 * the driver's reset state and, if asked, its entry. The handle queries and the language setter go
 * through those library globals, so they need a DriverBoot made first.
 */
#include "driver_boot.h"

#include <gtest/gtest.h>

#include "lib/driver_entry.h"
#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "setup_ui/core/touch_mode.h"
#include "setup_ui/core/ui_active_pcd.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/draw_mode.h"
#include "tests/support/handle_list.h"

DriverBoot::DriverBoot(const host::PlatformOptions& platformOptions, const host::ComponentOptions& componentOptions,
                       bool startDriver)
    : platform(std::make_unique<host::Platform>(platformOptions)) {
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  host::InstallSetupUiComponents(*platform, componentOptions);
  // Module globals outlive a DriverBoot, so without this reset one test's state would reach the
  // next driver start.
  ResetUiDriverGlobals();
  if (startDriver) {
    EXPECT_EQ(DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()), EFI_SUCCESS);
  }
}

std::vector<EFI_HANDLE> DriverBoot::HandlesWith(const EFI_GUID& protocol) { return LocateHandles(&protocol); }

std::vector<EFI_HANDLE> DriverBoot::HandlesInOrder() { return LocateHandles(nullptr); }

void SetPlatformLanguage(const std::string& language) {
  ASSERT_EQ(gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE,
                             EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, language.size() + 1,
                             const_cast<char*>(language.c_str())),
            EFI_SUCCESS);
}
