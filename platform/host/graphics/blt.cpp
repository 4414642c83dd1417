/*
 * Checks a block transfer completely, then carries it out row by row. Frame positions are counted
 * in pixels through the frame's stride, buffer positions in bytes through delta, and each
 * operation tests its rectangles against the matching limit before the first pixel moves. The
 * functions keep no state.
 */
#include "platform/host/graphics/blt.h"

#include <cstring>

namespace host {
namespace {

constexpr UINTN kPixelBytes = sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);

// x + width <= limit, without overflow.
bool Fits(UINTN x, UINTN width, UINTN limit) { return x <= limit && width <= limit - x; }

bool RectInFrame(const FrameView& frame, UINTN x, UINTN y, UINTN width, UINTN height) {
  return Fits(x, width, frame.width) && Fits(y, height, frame.height);
}

// Rows are stride pixels apart, which may be more than the width shown.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL* FrameRow(const FrameView& frame, UINTN x, UINTN y) {
  return frame.pixels + y * frame.stride + x;
}

// Buffer rows are `delta` bytes apart; the rectangle at (x, y) must fit in a row. The
// buffer's height is the caller's promise, as in firmware.
bool RectInBuffer(UINTN x, UINTN width, UINTN delta) { return Fits(x, width, delta / kPixelBytes); }

// Delta counts bytes, so the row offset is added to a byte pointer and x is added afterwards in
// pixels. With 4-byte pixels, delta 40, x 2 and y 3 give byte 3 * 40 + 2 * 4 = 128.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL* BufferRow(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer, UINTN delta, UINTN x, UINTN y) {
  return reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(reinterpret_cast<UINT8*>(buffer) + y * delta) + x;
}

}  // namespace

EFI_STATUS BlockTransfer(const FrameView& frame, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                         EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                         UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta) {
  if (operation >= EfiGraphicsOutputBltOperationMax || width == 0 || height == 0) return EFI_INVALID_PARAMETER;
  if (operation != EfiBltVideoToVideo && !buffer) return EFI_INVALID_PARAMETER;
  // A zero delta means rows packed to the rectangle's width. RectInBuffer then accepts no buffer x
  // but 0. The division guards the multiplication against overflow.
  if (delta == 0) {
    if (width > ~UINTN{0} / kPixelBytes) return EFI_INVALID_PARAMETER;
    delta = width * kPixelBytes;
  }
  // This can wrap for a huge width with a nonzero delta, but the copying cases check the width
  // against the frame before they use it.
  const UINTN rowBytes = width * kPixelBytes;
  switch (operation) {
    case EfiBltVideoFill: {
      if (!RectInFrame(frame, destinationX, destinationY, width, height)) return EFI_INVALID_PARAMETER;
      // Taken as a copy, so the fill keeps one colour even if the buffer points into the frame.
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL colour = *buffer;
      for (UINTN row = 0; row < height; ++row) {
        EFI_GRAPHICS_OUTPUT_BLT_PIXEL* out = FrameRow(frame, destinationX, destinationY + row);
        for (UINTN column = 0; column < width; ++column) out[column] = colour;
      }
      return EFI_SUCCESS;
    }
    case EfiBltVideoToBltBuffer:
      if (!RectInFrame(frame, sourceX, sourceY, width, height) || !RectInBuffer(destinationX, width, delta))
        return EFI_INVALID_PARAMETER;
      for (UINTN row = 0; row < height; ++row)
        std::memcpy(BufferRow(buffer, delta, destinationX, destinationY + row), FrameRow(frame, sourceX, sourceY + row),
                    rowBytes);
      return EFI_SUCCESS;
    case EfiBltBufferToVideo:
      if (!RectInFrame(frame, destinationX, destinationY, width, height) || !RectInBuffer(sourceX, width, delta))
        return EFI_INVALID_PARAMETER;
      for (UINTN row = 0; row < height; ++row)
        std::memcpy(FrameRow(frame, destinationX, destinationY + row), BufferRow(buffer, delta, sourceX, sourceY + row),
                    rowBytes);
      return EFI_SUCCESS;
    case EfiBltVideoToVideo: {
      if (!RectInFrame(frame, sourceX, sourceY, width, height) ||
          !RectInFrame(frame, destinationX, destinationY, width, height))
        return EFI_INVALID_PARAMETER;
      // Overlapping rectangles: copy rows in the direction that never reads a row already written.
      const bool upward = destinationY > sourceY;
      for (UINTN i = 0; i < height; ++i) {
        // Moving 3 rows from y 0 to y 1 copies rows 2, 1, 0; going 0, 1, 2 would overwrite row 1
        // before it was read.
        const UINTN row = upward ? height - 1 - i : i;
        // With equal y the source and destination can overlap within one row, which memcpy does
        // not allow.
        std::memmove(FrameRow(frame, destinationX, destinationY + row), FrameRow(frame, sourceX, sourceY + row),
                     rowBytes);
      }
      return EFI_SUCCESS;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
}

}  // namespace host
