/*
 * Reads the touch mode anew on each call through a cached protocol pointer, so a changed mode
 * counts from the next call. A missing protocol or failed read means disabled.
 */
#include "setup_ui/draw/pointer_mode.h"

#include "lib/protocol_cache.h"
#include "velk/setup_ui_mode.h"

namespace {

constinit ProtocolCache mModeProtocolCache = {&SETUP_UI_MODE_PROTOCOL_GUID};

}  // namespace

BOOLEAN UiTouchInputEnabled() {
  auto* protocol = LocateCached<SETUP_UI_MODE_PROTOCOL>(mModeProtocolCache);
  INT32 mode = 0;
  if (protocol == nullptr || EFI_ERROR(protocol->GetMode(&mode))) return FALSE;
  return mode == SETUP_UI_TOUCH_MODE_ENABLED;
}
