/*
 * Keeps the touch mode in one global shared by a getter and a setter.
 */
#include "setup_ui/core/touch_mode.h"

#include "velk/setup_ui_mode.h"

INT32 mTouchMode = 0;

EFI_STATUS EFIAPI UiGetTouchMode(INT32* Mode) {
  if (Mode == nullptr) return EFI_INVALID_PARAMETER;
  // The default is written back, replacing the stored 0.
  if (mTouchMode == 0) mTouchMode = SETUP_UI_TOUCH_MODE_ENABLED;
  *Mode = mTouchMode;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSetTouchMode(INT32* Mode) {
  if (Mode == nullptr) return EFI_INVALID_PARAMETER;
  mTouchMode = *Mode;
  return EFI_SUCCESS;
}
