// The driver image itself, loaded and started as the platform's dispatcher does, through
// boot and the system-information trigger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "forms_boot.h"
#include "platform/host/hii/hii_services.h"
#include "velk/setup_forms.h"

namespace {

TEST(SetupFormsImage, LoadsPublishesAndBuildsTheSystemInformation) {
  const char* buildDir = std::getenv("VELK_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  FormsBoot boot;
  // A system record whose Product Name (offset 5) is string 1.
  std::vector<UINT8> system(0x17, 0);
  system[5 - 4] = 1;
  host::InstallSmbios(*boot.platform, {{1, 1, system, {"Velk Book"}}});
  ASSERT_EQ(boot.platform->LoadAndStartDriver(std::filesystem::path(buildDir) / "drivers" / "SetupFormsDxe.so"),
            EFI_SUCCESS);
  size_t formSets = 0;
  for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(*boot.platform)) {
    for (const EFI_GUID* guid : {&SETUP_MAIN_FORMSET_GUID, &SETUP_ADVANCED_FORMSET_GUID, &SETUP_SECURITY_FORMSET_GUID,
                                 &SETUP_UEFI_DRIVERS_FORMSET_GUID})
      formSets += list.guid == *guid && list.driverHandle != nullptr;
  }
  EXPECT_EQ(formSets, 4u);
  ASSERT_NE(boot.Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID), nullptr);
  host::InstallSysInfoTrigger(*boot.platform);
  EXPECT_EQ(boot.stringUpdate->Text(3), u"Velk Book");
}

}  // namespace
