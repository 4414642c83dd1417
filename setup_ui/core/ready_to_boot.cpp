/*
 * Registers a one-shot handler for the ready-to-boot group that sets mReadyToBootSeen and fills
 * mGraphicsOutput if it is still empty.
 */
#include "setup_ui/core/ready_to_boot.h"

#include "lib/globals.h"
#include "setup_ui/core/ui_state.h"
#include "uefi/protocol/graphics_output.h"

namespace {

VOID EFIAPI OnReadyToBoot(EFI_EVENT Event, VOID* /*Context*/) {
  mReadyToBootSeen = TRUE;
  if (mGraphicsOutput == nullptr) {
    VOID* graphics = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(gST->ConsoleOutHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &graphics)))
      mGraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL*>(graphics);
  }
  // Runs at most once.
  gBS->CloseEvent(Event);
}

}  // namespace

EFI_STATUS UiRegisterReadyToBoot() {
  // The handle need not outlive this call, since OnReadyToBoot receives the event as its argument
  // and closes it itself.
  EFI_EVENT event = nullptr;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnReadyToBoot, nullptr, &EFI_EVENT_GROUP_READY_TO_BOOT,
                            &event);
}
