#include "setup_ui/draw/pointer_mode.h"

#include "lib/protocol_cache.h"

namespace {

INT32 mTouchMode = 0;
constinit ProtocolCache mModeProtocolCache = {&SETUP_UI_MODE_PROTOCOL_GUID};

}  // namespace

SETUP_UI_MODE_PROTOCOL mSetupUiModeProtocol = {UiGetMode, UiSetMode};

EFI_STATUS EFIAPI UiGetMode(INT32* Mode) {
  if (Mode == nullptr) return EFI_INVALID_PARAMETER;
  if (mTouchMode == 0) mTouchMode = SETUP_UI_TOUCH_MODE_ENABLED;
  *Mode = mTouchMode;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSetMode(INT32* Mode) {
  if (Mode == nullptr) return EFI_INVALID_PARAMETER;
  mTouchMode = *Mode;
  return EFI_SUCCESS;
}

BOOLEAN UiTouchInputEnabled() {
  auto* protocol = LocateCached<SETUP_UI_MODE_PROTOCOL>(mModeProtocolCache);
  INT32 mode = 0;
  if (protocol == nullptr || EFI_ERROR(protocol->GetMode(&mode))) return FALSE;
  return mode == SETUP_UI_TOUCH_MODE_ENABLED;
}
