/*
 * Empties the key queue before announcing the screen, since doing so afterwards could swallow the
 * runner's key, then waits for a key or a timer.
 */
#include "tests/firmware/app/screenshot.h"

#include "lib/globals.h"
#include "tests/firmware/app/debug_console.h"

EFI_STATUS AwaitScreenshot(const CHAR8* Name, UINTN TimeoutSeconds) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* input = gST->ConIn;
  EFI_INPUT_KEY key;
  while (input->ReadKeyStroke(input, &key) == EFI_SUCCESS) {
  }  // keys pressed earlier do not count
  EFI_EVENT timer = nullptr;
  EFI_STATUS status = gBS->CreateEvent(EVT_TIMER, TPL_APPLICATION, nullptr, nullptr, &timer);
  if (EFI_ERROR(status)) return status;
  // Timer units are 100 ns: 30 seconds become 300,000,000.
  gBS->SetTimer(timer, TimerRelative, TimeoutSeconds * 10'000'000ull);
  HarnessLog("SCREENSHOT %a", Name);
  EFI_EVENT events[2] = {input->WaitForKey, timer};
  UINTN index = 0;
  status = gBS->WaitForEvent(2, events, &index);
  gBS->CloseEvent(timer);
  if (EFI_ERROR(status)) return status;
  if (index == 1) return EFI_TIMEOUT;
  // Removes the key that ended the wait.
  input->ReadKeyStroke(input, &key);
  return EFI_SUCCESS;
}
