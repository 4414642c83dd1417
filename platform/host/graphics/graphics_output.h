// EFI_GRAPHICS_OUTPUT_PROTOCOL over an in-memory frame buffer: a list of video modes in
// 32-bit blue-green-red-reserved pixels, QueryMode, SetMode (clears to black) and Blt.
// The frame buffer is sized for the largest mode once, so FrameBufferBase stays put.
#pragma once
#include <vector>

#include "uefi/protocol/graphics_output.h"
#include "uefi/uefi.h"

namespace host {

struct Resolution {
  UINT32 width = 0;
  UINT32 height = 0;
  bool operator==(const Resolution&) const = default;
};

// The modes every graphics output offers, in mode-number order.
inline const std::vector<Resolution>& StandardResolutions() {
  static const std::vector<Resolution> modes = {{800, 600}, {1024, 768}, {1280, 800}, {1280, 1024}, {1920, 1080}};
  return modes;
}

class GraphicsOutput {
 public:
  // `modes` must not be empty; the display starts in mode `startMode` (cleared to black).
  // Throws std::invalid_argument for an empty list or a start mode outside it.
  GraphicsOutput(EFI_BOOT_SERVICES* bootServices, std::vector<Resolution> modes, UINT32 startMode);
  GraphicsOutput(const GraphicsOutput&) = delete;
  GraphicsOutput& operator=(const GraphicsOutput&) = delete;

  EFI_GRAPHICS_OUTPUT_PROTOCOL* Protocol() { return &holder_.protocol; }

  Resolution Current() const;
  // The shown pixels of the current mode, row by row without padding.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Pixels() const;
  // Counts changes made through SetMode and Blt (direct frame-buffer writes are not seen).
  UINT64 Generation() const { return generation_; }

 private:
  struct Holder {
    EFI_GRAPHICS_OUTPUT_PROTOCOL protocol;
    GraphicsOutput* owner;
  };
  static GraphicsOutput* From(EFI_GRAPHICS_OUTPUT_PROTOCOL* This);
  EFI_STATUS SwitchTo(UINT32 modeNumber);

  static EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, UINT32 ModeNumber, UINTN* SizeOfInfo,
                                     EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** Info);
  static EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, UINT32 ModeNumber);
  static EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* BltBuffer,
                               EFI_GRAPHICS_OUTPUT_BLT_OPERATION BltOperation, UINTN SourceX, UINTN SourceY,
                               UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta);

  EFI_BOOT_SERVICES* bootServices_;
  std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modeInfo_;
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> frameBuffer_;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION currentInfo_{};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_{};
  Holder holder_;
  UINT64 generation_ = 0;
};

}  // namespace host
