// The harness's report channel: lines on QEMU's debug console (I/O port 0x402) and the
// pass/fail exit through QEMU's isa-debug-exit device (port 0xf4).
#pragma once
#include "uefi/uefi.h"

// Every harness line starts with this marker, which the runner looks for.
constexpr const CHAR8 HARNESS_MARKER[] = "VELK-FW: ";

// Writes "VELK-FW: " + the formatted text (lib/ print formatter, CHAR8 format) + newline.
void HarnessLog(const CHAR8* Format, ...);

// Logs the result of one check ("ok ..." or "FAIL ...") and returns Passed.
bool HarnessCheck(bool Passed, const CHAR8* What);

// QEMU exits with status (Code << 1) | 1: 33 for a pass, 35 for a failure.
constexpr UINT32 HARNESS_EXIT_PASS = 0x10;
constexpr UINT32 HARNESS_EXIT_FAIL = 0x11;

// Ends the run. Without the exit device the machine is shut down instead.
[[noreturn]] void HarnessExit(bool Passed);
