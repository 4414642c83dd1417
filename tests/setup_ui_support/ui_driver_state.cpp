#include "tests/setup_ui_support/ui_driver_state.h"

#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/session_frame.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/tick_timer.h"
#include "setup_ui/core/touch_mode.h"
#include "setup_ui/core/ui_active_pcd.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/pointer_devices.h"
#include "setup_ui/widgets/form_navigation.h"

void ReleaseUiDriverState() {
  UiLoopDropRefresh();
  UiResetTickTimer();
  UiReleaseFormSets();
  UiReleaseStorage();
  UiResetNavigation();
  UiSetScreenSources(nullptr);
  UiSetScreenNavigation(nullptr);
  UiFreeScreen();
  UiFreeStagingBuffers();
  UiFreeHitTargets();
  UiUnloadFont();
  UiReleaseSessionTexts();
  UiReleaseSetupFrame();
  UiReleasePointerDevices();  // the device lists kept between polls
}

void ResetUiDriverGlobals() {
  mTextMode = FALSE;
  mUiInitialized = FALSE;
  mSetupEntered = FALSE;
  mReadyToBootSeen = FALSE;
  mSetDisplayMode = TRUE;
  mBrowserOverrideWanted = TRUE;
  mBrowserOverridden = FALSE;
  // This points to a protocol of the previous platform, so it is forgotten here, not closed or
  // freed.
  mGraphicsOutput = nullptr;
  mFrameBufferWriteCombined = FALSE;
  mTickCounter = 0;
  mUiActivePcdSave = {FALSE, FALSE};
  mTouchMode = 0;
}
