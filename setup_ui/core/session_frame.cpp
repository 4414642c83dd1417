/*
 * Keeps one copy of the back buffer, taken by the keep call and copied back by the restore call,
 * so both work on mScreen and the same static bitmap.
 */
#include "setup_ui/core/session_frame.h"

#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

UI_BITMAP mSetupFrame = {};

}  // namespace

VOID UiKeepSetupFrame() {
  UiFreeBitmap(&mSetupFrame);
  if (mTextMode || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return;
  const UI_BITMAP& back = mScreen->BackBuffer;
  if (EFI_ERROR(UiAllocateBitmap(&mSetupFrame, back.Height, back.Width))) return;
  UiCopyBitmap(&mSetupFrame, &back, 0, 0);
}

BOOLEAN UiRestoreSetupFrame() {
  if (mTextMode) {
    UiFillTextFrame();
    return TRUE;
  }
  UI_SCREEN* screen = mScreen;
  // A back buffer of another size than the copy, such as 1024 x 768 against 800 x 600, is refused
  // before anything is written.
  if (screen == nullptr || mSetupFrame.Pixels == nullptr || screen->BackBuffer.Width != mSetupFrame.Width ||
      screen->BackBuffer.Height != mSetupFrame.Height)
    return FALSE;
  UiCopyBitmap(&screen->BackBuffer, &mSetupFrame, 0, 0);
  UiClearRect(&screen->HitBuffer, 0, 0, screen->HitBuffer.Width, screen->HitBuffer.Height);
  UiMarkControl(screen, &screen->HelpControl);
  return TRUE;
}

VOID UiReleaseSetupFrame() { UiFreeBitmap(&mSetupFrame); }
