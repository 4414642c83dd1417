// What the UI driver publishes at load: five protocols on five handles in order, its string
// package, the ready-to-boot notification on UEFI 2.x only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver_boot.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/core/ui_strings.h"
#include "uefi/protocol/graphics_output.h"
#include "velk/setup_ui_dialog.h"
#include "velk/setup_ui_mode.h"
#include "velk/setup_ui_session.h"

namespace {

// The sequence matters: the start-up test expects the handles to have been created in this order.
// The image test uses only the set of GUIDs.
const EFI_GUID* const kInstallOrder[] = {&SETUP_UI_LAUNCH_PROTOCOL_GUID, &SETUP_UI_EXIT_PROTOCOL_GUID,
                                         &SETUP_UI_DIALOG_PROTOCOL_GUID, &SETUP_UI_MENU_PROTOCOL_GUID,
                                         &SETUP_UI_MODE_PROTOCOL_GUID};

// Turns each protocol's single handle into its index in the list of all handles, which is in
// creation order, and then compares the indexes.
TEST(SetupUiStartUp, InstallsFiveProtocolsOnFiveHandlesInOrder) {
  DriverBoot boot;
  const std::vector<EFI_HANDLE> all = boot.HandlesInOrder();
  std::vector<size_t> positions;
  for (const EFI_GUID* protocol : kInstallOrder) {
    const std::vector<EFI_HANDLE> handles = boot.HandlesWith(*protocol);
    // Has to stop the test on failure, since handles[0] is used next.
    ASSERT_EQ(handles.size(), 1u);
    EFI_GUID** guids = nullptr;
    UINTN count = 0;
    ASSERT_EQ(gBS->ProtocolsPerHandle(handles[0], &guids, &count), EFI_SUCCESS);
    EXPECT_EQ(count, 1u) << "each protocol has a handle of its own";
    FreePool(guids);
    positions.push_back(std::find(all.begin(), all.end(), handles[0]) - all.begin());
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // is_sorted accepts equal neighbours: positions 4, 5, 5 would pass above. This check rejects
  // them, so the handles are also distinct.
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());

  // Each matching list adds 1, so the total shows the string package registered exactly once,
  // neither missing nor doubled.
  size_t uiLists = 0;
  for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(*boot.platform))
    uiLists += list.guid == SETUP_UI_PACKAGE_LIST_GUID;
  EXPECT_EQ(uiLists, 1u);
}

TEST(SetupUiStartUp, ProtocolTablesServeTheirSlotsAndRefuseBadCalls) {
  DriverBoot boot;
  auto* launch = boot.Locate<SETUP_UI_LAUNCH_PROTOCOL>(SETUP_UI_LAUNCH_PROTOCOL_GUID);
  auto* exit = boot.Locate<SETUP_UI_EXIT_PROTOCOL>(SETUP_UI_EXIT_PROTOCOL_GUID);
  auto* dialog = boot.Locate<SETUP_UI_DIALOG_PROTOCOL>(SETUP_UI_DIALOG_PROTOCOL_GUID);
  auto* menu = boot.Locate<SETUP_UI_MENU_PROTOCOL>(SETUP_UI_MENU_PROTOCOL_GUID);
  ASSERT_TRUE(launch && exit && dialog && menu);
  EXPECT_EQ(dialog->Reserved5(), EFI_UNSUPPORTED) << "the reserved slot";
  // A real result variable is passed to both calls, so a null output pointer cannot be the cause
  // of the refusals.
  UINT64 result = 0;
  EXPECT_EQ(dialog->MessageBox(u"Title", nullptr, nullptr, nullptr, nullptr, FALSE, FALSE, 0, &result, FALSE, 3, FALSE),
            EFI_INVALID_PARAMETER)
      << "a choice without buttons";
  UINT16 selected = 0;
  EXPECT_EQ(menu->ShowMenu(u"Title", nullptr, nullptr, nullptr, nullptr, &selected, &result, FALSE), EFI_ABORTED)
      << "a menu without items";
}

TEST(SetupUiStartUp, ModeProtocolStoresTheTouchMode) {
  DriverBoot boot;
  auto* mode = boot.Locate<SETUP_UI_MODE_PROTOCOL>(SETUP_UI_MODE_PROTOCOL_GUID);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetMode(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(mode->SetMode(nullptr), EFI_INVALID_PARAMETER);
  // Starts at 0 so that the 1 expected below can only have been written by GetMode.
  INT32 value = 0;
  ASSERT_EQ(mode->GetMode(&value), EFI_SUCCESS);
  EXPECT_EQ(value, SETUP_UI_TOUCH_MODE_ENABLED) << "a stored 0 reads as 1";
  for (INT32 stored : {SETUP_UI_TOUCH_MODE_IGNORED, 7}) {  // stored unchecked
    // The copy keeps the expected value apart from the variable whose address SetMode receives.
    INT32 in = stored;
    ASSERT_EQ(mode->SetMode(&in), EFI_SUCCESS);
    ASSERT_EQ(mode->GetMode(&value), EFI_SUCCESS);
    EXPECT_EQ(value, stored);
  }
}

// A graphics output on the console-output handle, for the ready-to-boot lookup.
struct ConsoleGraphics {
  // Needs a booted platform, because gBS is used to install the protocol. The null handle makes
  // the boot services create a new one, which then becomes the console output.
  explicit ConsoleGraphics(host::Platform& platform) {
    EFI_HANDLE handle = nullptr;
    // The platform keeps the address of this member, so the object must stay where it is and live
    // until the event has been signalled.
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gop),
              EFI_SUCCESS);
    platform.SystemTable()->ConsoleOutHandle = handle;
    // The system table's header carries a CRC over its contents, which the new ConsoleOutHandle
    // has made stale.
    platform.RefreshTableChecksums();
  }
  // Left zeroed, as the tests compare only its address.
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
};

TEST(SetupUiStartUp, ReadyToBootRunsOnceAndFindsTheGraphicsOutput) {
  DriverBoot boot;
  // Installed after the driver has started, so the driver can find it only by looking when the
  // event fires, not at load.
  ConsoleGraphics graphics(*boot.platform);
  boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_TRUE(mReadyToBootSeen);
  EXPECT_EQ(mGraphicsOutput, &graphics.gop);

  // Both results of the first run are wiped, so a notification still registered would show itself
  // by setting them again.
  mReadyToBootSeen = FALSE;
  mGraphicsOutput = nullptr;
  boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_FALSE(mReadyToBootSeen) << "the event was closed after its first run";
  EXPECT_EQ(mGraphicsOutput, nullptr);
}

TEST(SetupUiStartUp, ReadyToBootKeepsAGraphicsOutputAlreadyKnown) {
  DriverBoot boot;
  ConsoleGraphics graphics(*boot.platform);
  EFI_GRAPHICS_OUTPUT_PROTOCOL known{};
  // Set before the signal and different from the console's gop. The handler must still record the
  // event but leave this pointer alone.
  mGraphicsOutput = &known;
  boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_TRUE(mReadyToBootSeen);
  EXPECT_EQ(mGraphicsOutput, &known);
}

TEST(SetupUiStartUp, NoReadyToBootNotificationOnRevision1SystemTable) {
  host::PlatformOptions options;
  // The major revision is in the upper 16 bits and the minor in the lower: this is 1.10, or
  // 0x0001000A, below the 0x00020000 where 2.x begins.
  options.systemTableRevision = (1u << 16) | 10;
  DriverBoot boot(options);
  EXPECT_EQ(boot.HandlesWith(SETUP_UI_MODE_PROTOCOL_GUID).size(), 1u) << "the protocols are installed all the same";
  boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_FALSE(mReadyToBootSeen);
}

// Boot services whose InstallMultipleProtocolInterfaces refuses one protocol; the others
// (one GUID and interface per call, as the driver installs them) go through.
const EFI_GUID* gRefusedProtocol = nullptr;
// Holds the genuine service while the table entry is replaced. RefusingInstall forwards to it, so
// it has to be set before the replacement goes in.
EFI_INSTALL_MULTIPLE_PROTOCOL_INTERFACES gRealInstall = nullptr;

// An EFIAPI function takes its variable arguments by the Microsoft x64 convention, so they have to
// be read with the ms_va builtins; the usual va_start does not fit this calling convention.
EFI_STATUS EFIAPI RefusingInstall(EFI_HANDLE* handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  // Only the first GUID and interface are read. Were the driver to pass two pairs in one call, the
  // second would be dropped without an error.
  const EFI_GUID* protocol = __builtin_va_arg(args, const EFI_GUID*);
  VOID* interface = __builtin_va_arg(args, VOID*);
  __builtin_ms_va_end(args);
  // Compares the GUID values, so the refusal does not depend on which copy of the GUID the caller
  // points to.
  if (*protocol == *gRefusedProtocol) return EFI_OUT_OF_RESOURCES;
  // The closing null ends the argument list, as the service reads pairs until it meets one.
  return gRealInstall(handle, protocol, interface, nullptr);
}

// The parameter is the GUID of the protocol whose installation is refused.
class RefusedInstall : public ::testing::TestWithParam<const EFI_GUID*> {};

TEST_P(RefusedInstall, LeavesOutTheOtherServicesButStillWatchesReadyToBoot) {
  // The start is held back because the constructor would otherwise run the entry before the table
  // entry is replaced.
  DriverBoot boot({}, {}, /*startDriver=*/false);
  gRefusedProtocol = GetParam();
  gRealInstall = gBS->InstallMultipleProtocolInterfaces;
  gBS->InstallMultipleProtocolInterfaces = RefusingInstall;
  // The entry reports success even though one installation failed.
  EXPECT_EQ(DriverMain(boot.platform->FirmwareImageHandle(), boot.platform->SystemTable()), EFI_SUCCESS);
  // Put back before the checks, so the refusal covers the driver's entry and nothing after it.
  gBS->InstallMultipleProtocolInterfaces = gRealInstall;

  // Launch is installed first. If it is refused there is no handle; if Exit is refused, Launch is
  // already in place and stays, giving one.
  EXPECT_EQ(boot.HandlesWith(SETUP_UI_LAUNCH_PROTOCOL_GUID).size(), GetParam() == &SETUP_UI_LAUNCH_PROTOCOL_GUID ? 0u : 1u);
  EXPECT_TRUE(boot.HandlesWith(SETUP_UI_EXIT_PROTOCOL_GUID).empty());
  EXPECT_TRUE(boot.HandlesWith(SETUP_UI_DIALOG_PROTOCOL_GUID).empty());
  EXPECT_TRUE(boot.HandlesWith(SETUP_UI_MENU_PROTOCOL_GUID).empty());
  EXPECT_TRUE(boot.HandlesWith(SETUP_UI_MODE_PROTOCOL_GUID).empty());
  // No string package is left registered either, whichever of the two was refused.
  EXPECT_EQ(UiStringPackageHandle(), nullptr);
  boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_TRUE(mReadyToBootSeen);
}

INSTANTIATE_TEST_SUITE_P(LaunchOrExit, RefusedInstall,
                         ::testing::Values(&SETUP_UI_LAUNCH_PROTOCOL_GUID, &SETUP_UI_EXIT_PROTOCOL_GUID),
                         [](const auto& info) {
                           // Gives the two cases readable names in place of the indexes 0 and 1.
                           return std::string(info.param == &SETUP_UI_LAUNCH_PROTOCOL_GUID ? "Launch" : "Exit");
                         });

// The text expected for one string id in one language.
struct PackageString {
  const char* language;
  EFI_STRING_ID id;
  std::u16string text;
};

TEST(SetupUiStrings, ReadBackThroughHiiInSeveralLanguages) {
  DriverBoot boot;
  EFI_HII_HANDLE handle = UiStringPackageHandle();
  ASSERT_NE(handle, nullptr);
  const PackageString cases[] = {
      {"en-US", 7, u"Minimum Value = "},  {"en-US", 8, u"Maximum Value = "},
      {"en-US", 1, u"English"},           {"fr-FR", 2, u"Échap"},
      {"fr-FR", 7, u"Valeur minimale = "}, {"fr-FR", 1, u"Français"},
      {"ja-JA", 1, u"日本語"},             {"ru-RU", 8, u"Максимальное значение = "},
  };
  for (const PackageString& c : cases) {
    CHAR16* text = HiiGetString(handle, c.id, c.language);
    // Stops before a null pointer could be turned into a string below.
    ASSERT_NE(text, nullptr) << c.language << " " << c.id;
    EXPECT_EQ(std::u16string(text), c.text) << c.language << " " << c.id;
    FreePool(text);
  }
  // From here the language comes from PlatformLang, as the lookup passes null in place of a
  // language.
  SetPlatformLanguage("fr-FR");
  CHAR16* ok = HiiGetString(handle, 6, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(std::u16string(ok), u"OK");
  FreePool(ok);
}

TEST(SetupUiStrings, EveryLanguageHasAllEightStringsAndItsOwnName) {
  DriverBoot boot;
  EFI_HII_HANDLE handle = UiStringPackageHandle();
  ASSERT_NE(handle, nullptr);
  const char* const languages[] = {"en-US", "da-DA", "de-DE", "es-ES", "fi-FI", "fr-FR", "it-IT", "ja-JA",
                                   "nl-BE", "no-NO", "pt-PT", "sv-SV", "zh-CN", "zh-TW", "ru-RU"};
  std::vector<std::u16string> names;
  for (const char* language : languages) {
    // Ids count from 1, since 0 is not a valid HII string id.
    for (EFI_STRING_ID id = 1; id <= 8; ++id)
      EXPECT_TRUE(host::GetHiiString(*boot.platform, handle, id, language)) << language << " lacks " << id;
    // A missing name becomes an empty string, so two missing names would also fail the uniqueness
    // check below.
    names.push_back(host::GetHiiString(*boot.platform, handle, 1, language).value_or(u""));
  }
  // std::unique only finds equal neighbours, so the names are sorted first. It returns the old end
  // when nothing was removed, which means all 15 differ.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "string 1 is each language's own name";
}

}  // namespace

namespace {

// The driver image itself, loaded and started as the platform's dispatcher does.
TEST(SetupUiImage, LoadsAndPublishesItsProtocolsAndStrings) {
  // The environment has to name the build directory; without it the test fails rather than being
  // skipped.
  const char* buildDir = std::getenv("VELK_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  // The copy of the driver linked into the test is not started, so the single handle per protocol
  // counted below comes from the loaded image.
  DriverBoot boot({}, {}, /*startDriver=*/false);
  ASSERT_EQ(boot.platform->LoadAndStartDriver(std::filesystem::path(buildDir) / "drivers" / "SetupUiDxe.so"),
            EFI_SUCCESS);
  for (const EFI_GUID* protocol : kInstallOrder) EXPECT_EQ(boot.HandlesWith(*protocol).size(), 1u);
  // Found by GUID among the platform's package lists, because UiStringPackageHandle would answer
  // for the linked-in copy, not for the image.
  EFI_HII_HANDLE handle = nullptr;
  for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(*boot.platform))
    if (list.guid == SETUP_UI_PACKAGE_LIST_GUID) handle = list.handle;
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host::GetHiiString(*boot.platform, handle, 7, "en-US"), u"Minimum Value = ");
  EXPECT_EQ(host::GetHiiString(*boot.platform, handle, 2, "fr-FR"), u"Échap");
}

}  // namespace
