/*
 * Formats harness messages and sends them byte by byte to an I/O port, then ends the run with a
 * pass or fail code.
 */
#include "tests/firmware/app/debug_console.h"

#include <stdarg.h>

#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/print.h"

namespace {

constexpr UINTN kDebugConsolePort = 0x402;
constexpr UINTN kDebugExitPort = 0xf4;

void WriteText(const CHAR8* Text) {
  for (; *Text != '\0'; ++Text) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*Text));
}

}  // namespace

void HarnessLog(const CHAR8* Format, ...) {
  CHAR8 line[512];
  va_list args;
  va_start(args, Format);
  // The size bounds the output: text beyond 511 characters is cut, while the newline is written
  // separately and still appears.
  AsciiVSPrint(line, sizeof line, Format, args);
  va_end(args);
  WriteText(HARNESS_MARKER);
  WriteText(line);
  WriteText("\n");
}

bool HarnessCheck(bool Passed, const CHAR8* What) {
  HarnessLog("%a %a", Passed ? "ok" : "FAIL", What);
  return Passed;
}

void HarnessExit(bool Passed) {
  HarnessLog("%a", Passed ? "PASS" : "FAILED");
  IoWrite32(kDebugExitPort, Passed ? HARNESS_EXIT_PASS : HARNESS_EXIT_FAIL);
  gRT->ResetSystem(EfiResetShutdown, Passed ? EFI_SUCCESS : EFI_ABORTED, 0, nullptr);
  // Keeps the promise never to return, even if the reset does.
  for (;;) asm volatile("hlt");
}
