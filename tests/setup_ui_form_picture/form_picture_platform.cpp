/*
 * Brings up a host platform for the setup UI and shows one form on its screen. The constructor
 * installs the consoles, graphics and services, starts the two drivers and takes the pool
 * baseline. ShowMainForm loads, navigates, lays out and presents, and the destructor releases the
 * UI's state before checking that baseline. The UI keeps its state in globals such as mTextMode
 * and mFormSets, so two of these platforms alive together would share it.
 */
#include "form_picture_platform.h"

#include <gtest/gtest.h>

#include "lib/globals.h"
#include "platform/host/collation/unicode_collation.h"
#include "platform/host/components/components.h"
#include "platform/host/hii/hii_services.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"
#include "tests/setup_ui_support/ui_driver_state.h"
#include "velk/text_console_request.h"

namespace formpicture {
namespace {

constexpr EFI_GUID kMainFormSet = {0x50C508B7, 0x59E1, 0x4B38, {0xB3, 0x15, 0xC5, 0x25, 0xC8, 0x9A, 0x72, 0x7E}};

// The session's start-up choice of display: the text console when the platform asks for it.
BOOLEAN TextConsoleRequested() {
  VOID* interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface));
}


}  // namespace

FormPicturePlatform::FormPicturePlatform(DisplayKind kind) : platform_(std::make_unique<host::Platform>()) {
  host::ConsoleOptions consoleOptions;
  consoleOptions.requestTextUi = kind == DisplayKind::TextConsole;
  consoles_ = host::InstallConsoles(*platform_, consoleOptions);
  graphics_ = host::InstallGraphics(*platform_);
  VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
  host::InstallHiiServices(*platform_);
  host::InstallUnicodeCollation(*platform_);
  host::InstallSetupUiComponents(*platform_);
  ReleaseUiDriverState();
  ResetUiDriverGlobals();
  EXPECT_EQ(platform_->LoadAndStartDriver(VELK_UI_ASSETS_DRIVER), EFI_SUCCESS);
  EXPECT_EQ(platform_->LoadAndStartDriver(VELK_FORM_SET_TEST_DRIVER), EFI_SUCCESS);
  mTextMode = TextConsoleRequested();
  // Taken last, so that what the services and drivers hold counts as the baseline and later UI
  // allocations must all be returned.
  poolAtBoot_ = platform_->OutstandingPoolAllocations();
}

FormPicturePlatform::~FormPicturePlatform() {
  ReleaseUiDriverState();
  ResetUiDriverGlobals();
  EXPECT_EQ(platform_->OutstandingPoolAllocations(), poolAtBoot_) << "pool the UI did not give back";
  graphics_.reset();
  consoles_.reset();
  platform_.reset();
}

UI_FORM* FormPicturePlatform::ShowMainForm(UINT64 scrollOffset) {
  if (UiLoadFormSets() != EFI_SUCCESS) return nullptr;
  UI_FORM_SET* main = UiFindFormSet(&kMainFormSet);
  if (main == nullptr || main->FormCount == 0) return nullptr;

  // The screen comes first: statements are rendered with its pictures at its content width.
  tabFormSets_.clear();
  tabTitles_.clear();
  for (UINT32 i = 0; i < mFormSetCount; ++i) {
    tabFormSets_.push_back(mFormSets[i]);
    tabTitles_.push_back(mFormSets[i]->Title != nullptr ? mFormSets[i]->Title : u"");
  }
  // sources_ points into the two vectors, so both are filled first: a later push_back could move
  // their storage.
  sources_ = {static_cast<UINT16>(mFormSetCount), tabFormSets_.data(), tabTitles_.data(), u"Help",
              u"Use the arrow keys to choose an item."};
  UiSetScreenSources(&sources_);
  if (UiBuildScreen() != EFI_SUCCESS) return nullptr;

  if (UiNavigateTo(main->Forms[0], &kMainFormSet) != EFI_SUCCESS) return nullptr;
  UI_FORM* form = UiCurrentForm();
  if (form == nullptr || UiLayoutForm(form) != EFI_SUCCESS) return nullptr;
  UiDrawTabBar(main, nullptr);
  const UI_FORM_VIEW view = UiFormView(form, mNavDepth);
  // Passed by address through the member, so that ScrollOffset() reports the clamped value: asking
  // for ~0 ends at page height minus content height.
  scrollOffset_ = scrollOffset;
  UiDrawContent(&view, &scrollOffset_);
  UiPresentScreen(FALSE);
  return form;
}

}  // namespace formpicture
