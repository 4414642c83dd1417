// Write-combining for the frame buffer: once per boot, when a setup session is armed.
#pragma once
#include "uefi/base.h"

// The frame buffer length as it goes to the MTRRs: rounded up to a multiple of 8 MiB.
constexpr UINT64 UiWriteCombiningLength(UINT64 FrameBufferSize) {
  constexpr UINT64 granule = 0x800000;
  return (FrameBufferSize + granule - 1) & ~(granule - 1);
}

// Does nothing without a known graphics output or when already done. The memory-type
// result is not checked: this is only a speed-up.
VOID UiMarkFrameBufferWriteCombining();
