// The camera lines patched into the "Main" form set's placeholders when setup starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/camera_fw/camera_boot.h"
#include "camera_fw/setup/string_ids.h"
#include "camera_fw/setup/string_patch.h"
#include "hii/mCameraTestMainStrings.h"
#include "lib/driver_entry.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "velk/setup_forms.h"
#include "velk/setup_ui_events.h"

namespace {

EFI_HII_HANDLE gMainHandle = nullptr;

EFI_HII_HANDLE EFIAPI GetFormSetHiiHandle(const EFI_GUID* FormSetGuid) {
  return *FormSetGuid == SETUP_MAIN_FORMSET_GUID ? gMainHandle : nullptr;
}
SETUP_FORMSET_HANDLE_PROTOCOL gFormSets = {GetFormSetHiiHandle};

EFI_HII_HANDLE AddMainStrings() {
  std::vector<UINT8> framed(4 + mCameraTestMainStringsSize);
  const UINT32 size = static_cast<UINT32>(framed.size());
  std::memcpy(framed.data(), &size, 4);
  std::memcpy(framed.data() + 4, mCameraTestMainStrings, mCameraTestMainStringsSize);
  return HiiAddPackages(&SETUP_MAIN_FORMSET_GUID, nullptr, framed.data(), nullptr);
}

std::u16string StringOf(EFI_STRING_ID id, const char* language) {
  CHAR16* text = HiiGetString(gMainHandle, id, language);
  std::u16string out = text ? std::u16string(text) : u"<none>";
  FreePool(text);
  return out;
}

class CameraStringPatch : public testing::Test {
 protected:
  void Boot(std::vector<CAMERA_ENTRY> entries, bool withProtocol = true) {
    boot = std::make_unique<CameraBoot>(host::UsbCameraOptions{}, false);
    boot->SetVariable(u"CameraInfo", BytesOf(MakeCameraInfo(entries)));
    boot->SetVariable(u"CommonBuiltInDevsPresent", {1, static_cast<UINT8>(entries.size() > 1)});
    gMainHandle = AddMainStrings();
    ASSERT_NE(gMainHandle, nullptr);
    if (withProtocol) {
      EFI_HANDLE handle = nullptr;
      ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &SETUP_FORMSET_HANDLE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                              &gFormSets),
                EFI_SUCCESS);
    }
    ASSERT_EQ(DriverMain(boot->platform->FirmwareImageHandle(), boot->platform->SystemTable()), EFI_SUCCESS);
    ASSERT_EQ(SignalNamedEvent(&SETUP_ENTER_EVENT_GUID), EFI_SUCCESS);
  }
  std::unique_ptr<CameraBoot> boot;
};

TEST_F(CameraStringPatch, FrontAndRearLinesReplaceTheFirstPlaceholdersInEveryShownLanguage) {
  Boot({{CAMERA_KIND_REALTEK, CAMERA_LOCATION_FRONT, 0x0105, 0x2E1A, 0x5830},
        {CAMERA_KIND_SUNPLUS, CAMERA_LOCATION_REAR, 0x1A02, 0x1BCF, 0x2C99}});
  EXPECT_EQ(StringOf(3, "en-US"), u"Front Camera : 0105");
  EXPECT_EQ(StringOf(3, "fr-FR"), u"Front Camera : 0105");
  EXPECT_EQ(StringOf(4, "en-US"), u"Rear Camera : 1A02");
  EXPECT_EQ(StringOf(4, "fr-FR"), u"Rear Camera : 1A02");
  EXPECT_EQ(StringOf(3, "x-UEFI-ns"), u"CAMERA") << "x-UEFI languages keep their text";
  EXPECT_EQ(StringOf(6, "en-US"), u"CAMERA") << "only the smallest matching id is patched";
  EXPECT_EQ(StringOf(2, "en-US"), u"Other");
}

TEST_F(CameraStringPatch, LoneCameraUsesTheCameraPlaceholderWhateverItsLocation) {
  Boot({{CAMERA_KIND_REALTEK, CAMERA_LOCATION_REAR, 0x0007, 0x2E1A, 0x5830}});
  EXPECT_EQ(StringOf(3, "en-US"), u"Camera : 0007");
  EXPECT_EQ(StringOf(4, "en-US"), u"REAR");
}

TEST_F(CameraStringPatch, WithoutTheFormSetProtocolNothingChanges) {
  Boot({{CAMERA_KIND_REALTEK, CAMERA_LOCATION_FRONT, 0x0105, 0x2E1A, 0x5830}}, false);
  EXPECT_EQ(StringOf(3, "en-US"), u"CAMERA");
}

TEST_F(CameraStringPatch, SearchEndsAtTheLastStringId) {
  Boot({});
  EXPECT_EQ(HiiLastStringId(gMainHandle), 9);
  EXPECT_EQ(CameraFindString(gMainHandle, u"Last"), 9);
  EXPECT_EQ(CameraFindString(gMainHandle, u"absent"), 0);
  EXPECT_EQ(CameraFindString(gMainHandle, u"REAR"), 4);
}

}  // namespace
