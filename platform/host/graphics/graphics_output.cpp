/*
 * Implements a graphics output on a plain vector of pixels. The static protocol functions recover
 * their object from the protocol pointer, then change the mode through SwitchTo or move pixels
 * through BlockTransfer. The mode structures that callers see are members updated in place, so
 * pointers to them stay valid for the object's lifetime. Successful changes raise generation_,
 * which lets an observer notice a new frame without comparing pixels.
 */
#include "platform/host/graphics/graphics_output.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/host/graphics/blt.h"

namespace host {
namespace {

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION ModeInformation(const Resolution& r) {
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info{};
  info.Version = 0;
  info.HorizontalResolution = r.width;
  info.VerticalResolution = r.height;
  info.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
  // Scan lines carry no padding: the stride equals the width.
  info.PixelsPerScanLine = r.width;
  return info;
}

}  // namespace

GraphicsOutput::GraphicsOutput(EFI_BOOT_SERVICES* bootServices, std::vector<Resolution> modes, UINT32 startMode)
    : bootServices_(bootServices) {
  if (modes.empty()) throw std::invalid_argument("graphics output: no video modes");
  if (startMode >= modes.size()) throw std::invalid_argument("graphics output: start mode outside the mode list");
  size_t largest = 0;
  for (const Resolution& r : modes) {
    if (r.width == 0 || r.height == 0) throw std::invalid_argument("graphics output: a mode without pixels");
    modeInfo_.push_back(ModeInformation(r));
    // Widening to size_t first keeps the product out of 32-bit arithmetic. For the standard modes
    // the largest is 1920 * 1080 = 2,073,600 pixels.
    largest = std::max(largest, size_t{r.width} * r.height);
  }
  frameBuffer_.resize(largest);
  // The table points at mode_, and mode_ points at currentInfo_, both inside this object; a copied
  // object would still point into the first one, hence the deleted copy operations.
  holder_.protocol = {QueryMode, SetMode, Blt, &mode_};
  holder_.owner = this;
  mode_.MaxMode = static_cast<UINT32>(modeInfo_.size());
  mode_.Info = &currentInfo_;
  mode_.SizeOfInfo = sizeof(currentInfo_);
  mode_.FrameBufferBase = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(frameBuffer_.data());
  // Also raises the generation from 0 to 1, so the initial black frame already counts as a change.
  SwitchTo(startMode);
}

// The protocol is the first member of Holder, so its address is also the Holder's. This works for
// the table returned by Protocol(), not for a copy of that table placed elsewhere.
GraphicsOutput* GraphicsOutput::From(EFI_GRAPHICS_OUTPUT_PROTOCOL* This) {
  return This ? reinterpret_cast<Holder*>(This)->owner : nullptr;
}

Resolution GraphicsOutput::Current() const {
  return {currentInfo_.HorizontalResolution, currentInfo_.VerticalResolution};
}

std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> GraphicsOutput::Pixels() const {
  const Resolution r = Current();
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(size_t{r.width} * r.height);
  for (UINT32 row = 0; row < r.height; ++row)
    std::memcpy(pixels.data() + size_t{row} * r.width, frameBuffer_.data() + size_t{row} * currentInfo_.PixelsPerScanLine,
                size_t{r.width} * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  return pixels;
}

EFI_STATUS GraphicsOutput::SwitchTo(UINT32 modeNumber) {
  // Refused before anything changes, so the current mode and picture survive a bad number.
  if (modeNumber >= modeInfo_.size()) return EFI_UNSUPPORTED;
  currentInfo_ = modeInfo_[modeNumber];
  mode_.Mode = modeNumber;
  // Covers the current mode, not the whole allocation: 1024 * 768 * 4 = 3,145,728 bytes.
  mode_.FrameBufferSize = size_t{currentInfo_.PixelsPerScanLine} * currentInfo_.VerticalResolution *
                          sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  // Clears the entire buffer, including the part beyond a smaller mode. Setting the current mode
  // again clears it too.
  std::fill(frameBuffer_.begin(), frameBuffer_.end(), EFI_GRAPHICS_OUTPUT_BLT_PIXEL{});
  ++generation_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GraphicsOutput::QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, UINT32 ModeNumber, UINTN* SizeOfInfo,
                                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** Info) {
  GraphicsOutput* self = From(This);
  // An out-of-range number is EFI_INVALID_PARAMETER here, whereas SetMode answers EFI_UNSUPPORTED.
  if (!self || !SizeOfInfo || !Info || ModeNumber >= self->modeInfo_.size()) return EFI_INVALID_PARAMETER;
  // The caller frees the copy with FreePool.
  VOID* copy = nullptr;
  // The outputs are assigned after the allocation has succeeded, so a failure leaves them
  // untouched.
  if (EFI_ERROR(self->bootServices_->AllocatePool(EfiBootServicesData, sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION),
                                                  &copy)))
    return EFI_OUT_OF_RESOURCES;
  std::memcpy(copy, &self->modeInfo_[ModeNumber], sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION));
  *Info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION*>(copy);
  *SizeOfInfo = sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GraphicsOutput::SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, UINT32 ModeNumber) {
  GraphicsOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  return self->SwitchTo(ModeNumber);
}

EFI_STATUS EFIAPI GraphicsOutput::Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* BltBuffer,
                                      EFI_GRAPHICS_OUTPUT_BLT_OPERATION BltOperation, UINTN SourceX, UINTN SourceY,
                                      UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  GraphicsOutput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  // Built anew for each call, because SetMode may have changed the size and stride.
  const FrameView frame{self->frameBuffer_.data(), self->currentInfo_.HorizontalResolution,
                        self->currentInfo_.VerticalResolution, self->currentInfo_.PixelsPerScanLine};
  EFI_STATUS status = BlockTransfer(frame, BltBuffer, BltOperation, SourceX, SourceY, DestinationX, DestinationY,
                                    Width, Height, Delta);
  // Reads and refused transfers do not count; a write does, even if it leaves the same pixels.
  if (!EFI_ERROR(status) && WritesVideo(BltOperation)) ++self->generation_;
  return status;
}

}  // namespace host
