/*
 * Marks the graphics frame buffer write-combining through the MTRRs and sets a flag, so that later
 * calls return at once.
 */
#include "setup_ui/core/frame_buffer_cache.h"

#include "setup_ui/core/mtrr.h"
#include "setup_ui/core/ui_state.h"

VOID UiMarkFrameBufferWriteCombining() {
  if (mFrameBufferWriteCombined || mGraphicsOutput == nullptr || mGraphicsOutput->Mode == nullptr) return;
  const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* mode = mGraphicsOutput->Mode;
  MtrrSetMemoryType(mode->FrameBufferBase, UiWriteCombiningLength(mode->FrameBufferSize), MtrrWriteCombining);
  mFrameBufferWriteCombined = TRUE;
}
