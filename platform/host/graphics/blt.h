// Block transfers between a frame of pixels and a caller's buffer, with the bounds rules
// of EFI_GRAPHICS_OUTPUT_PROTOCOL.Blt: every rectangle must lie inside the screen.
#pragma once
#include "uefi/protocol/graphics_output.h"

namespace host {

// A frame the transfers work on: Height rows of `stride` pixels, of which `width` are shown.
struct FrameView {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels;
  UINTN width;
  UINTN height;
  UINTN stride;
};

// EFI_SUCCESS, or EFI_INVALID_PARAMETER for an unknown operation, an empty rectangle, a
// missing buffer, a Delta shorter than the buffer rectangle needs, or a video rectangle
// reaching outside the frame. Nothing is written on failure.
EFI_STATUS BlockTransfer(const FrameView& frame, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                         EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                         UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta);

// True when the operation writes to the frame (everything but VideoToBltBuffer).
constexpr bool WritesVideo(EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation) {
  return operation == EfiBltVideoFill || operation == EfiBltBufferToVideo || operation == EfiBltVideoToVideo;
}

}  // namespace host
