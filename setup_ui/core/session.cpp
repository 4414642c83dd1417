// Arming a setup session and running it: the screen, the form sets and their stores, the
// session's texts, the form-browser override, and the cold reset when the user leaves.
#include "setup_ui/core/session.h"

#include "lib/events.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "setup_ui/core/browser_callback.h"
#include "setup_ui/core/frame_buffer_cache.h"
#include "setup_ui/core/help_balloon.h"
#include "setup_ui/core/main_loop.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/session_frame.h"
#include "setup_ui/core/session_launch.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/ui_active_pcd.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/statement_screen.h"
#include "velk/setup_ui_events.h"
#include "velk/text_console_request.h"

namespace {

// Namespace of "F10_COLD_BOOT_ON_EXIT".
constexpr EFI_GUID kColdBootOnExitGuid = {0x5C2C2907, 0x4208, 0x44EA, {0xAE, 0xCB, 0x22, 0xDE, 0xCF, 0x54, 0x99, 0x6F}};

VOID* mTabFormSets[UI_MAX_FORM_SETS] = {};
const CHAR16* mTabTitles[UI_MAX_FORM_SETS] = {};
UI_SCREEN_SOURCES mSources = {};

BOOLEAN TextConsoleRequested() {
  VOID* interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&TEXT_CONSOLE_REQUEST_PROTOCOL_GUID, nullptr, &interface));
}

// A driver changed the platform language during a callback: the session's texts and, in
// graphics mode, the tabs follow it.
VOID OnLanguageChanged() {
  UiResolveSessionTexts();
  UiUpdateScreenSources();
  if (!mTextMode && mScreen != nullptr && mScreen->BackBuffer.Pixels != nullptr) {
    UiFreeTabs(mScreen);
    UiBuildTabs(mScreen);
  }
  const UI_NAV_ENTRY* entry = mNavDepth != 0 && mNavDepth <= UI_NAV_MAX_DEPTH ? &mNavStack[mNavDepth] : nullptr;
  if (entry != nullptr) UiDrawTabBar(UiFindFormSet(&entry->FormSetGuid), nullptr);
}

// Hooks the statement classes and the screen controls use to reach the session.
VOID ConnectSession() {
  UiSetScreenNavigation(&mMainLoopNavigation);
  mStatementScrollOffset = &mScrollOffset;
  mStatementHelpBalloon = UiShowHelpBalloon;
  mLanguageChanged = OnLanguageChanged;
}

VOID EmptyKeyboardQueue() {
  if (gST->ConIn == nullptr) return;
  EFI_INPUT_KEY key;
  while (gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS) {
  }
}

}  // namespace

VOID UiUpdateScreenSources() {
  const UINT32 count = mFormSetCount < UI_MAX_FORM_SETS ? mFormSetCount : UI_MAX_FORM_SETS;
  for (UINT32 i = 0; i < count; ++i) {
    mTabFormSets[i] = mFormSets[i];
    mTabTitles[i] = mFormSets[i]->Title != nullptr ? mFormSets[i]->Title : u"";
  }
  mSources = {static_cast<UINT16>(count), mTabFormSets, mTabTitles, UiSessionText(UiTextHelpButton),
              UiSessionText(UiTextGeneralHelp)};
  UiSetScreenSources(&mSources);
}

EFI_STATUS EFIAPI UiPrepareScreen(BOOLEAN EnterSetup) {
  if (mSetupEntered) {
    UiBuildScreen();
    return EFI_SUCCESS;
  }
  if (!mUiInitialized) {
    UiReleaseStorage();
    if (!mTextMode && TextConsoleRequested()) mTextMode = TRUE;
  }
  if (EnterSetup) {
    gBS->RestoreTPL(TPL_APPLICATION);
    SignalNamedEvent(&SETUP_ENTER_EVENT_GUID);
  }
  UiLoadFont();
  if (EnterSetup) UiLoadFormSets();
  if (!mUiInitialized) UiResolveSessionTexts();
  // A screen built for a dialog has no tabs: the session builds its own.
  if (EnterSetup && mUiInitialized) UiFreeScreen();
  UiUpdateScreenSources();
  ConnectSession();
  UiBuildScreen();
  mUiInitialized = TRUE;
  if (EnterSetup) {
    UiKeepSetupFrame();
    UiMarkFrameBufferWriteCombining();
    mSetupEntered = TRUE;
    UiRaiseActivePcd();
    UiSwitchBrowserOverride(TRUE);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiRunSetup() {
  UiPrepareScreen(TRUE);
  gBS->RestoreTPL(TPL_APPLICATION);
  EmptyKeyboardQueue();
  UiMainLoop();
  UiResetPointer();
  if (!mTextMode) UiStopTickTimer();
  // Whatever the variable holds, leaving setup resets the machine cold.
  VOID* coldBoot = nullptr;
  GetVariable2(u"F10_COLD_BOOT_ON_EXIT", &kColdBootOnExitGuid, &coldBoot, nullptr);
  FreePool(coldBoot);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
