#include "platform/host/pointer/relative_pointer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace host {

RelativePointer::RelativePointer(EFI_BOOT_SERVICES* bootServices, UINT64 resolutionX, UINT64 resolutionY)
    : bootServices_(bootServices) {
  mode_.ResolutionX = resolutionX;
  mode_.ResolutionY = resolutionY;
  mode_.LeftButton = TRUE;
  mode_.RightButton = TRUE;
  holder_.protocol = {Reset, GetState, nullptr, &mode_};
  holder_.owner = this;
  if (EFI_ERROR(bootServices_->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, this,
                                           &holder_.protocol.WaitForInput)))
    throw std::runtime_error("mouse: cannot create the WaitForInput event");
}

RelativePointer::~RelativePointer() { bootServices_->CloseEvent(holder_.protocol.WaitForInput); }

RelativePointer* RelativePointer::From(EFI_SIMPLE_POINTER_PROTOCOL* This) {
  // Works because protocol is the first member of Holder; the pointer must come from Protocol().
  return This ? reinterpret_cast<Holder*>(This)->owner : nullptr;
}

void RelativePointer::MoveBy(INT32 dx, INT32 dy) {
  if (dx == 0 && dy == 0) return;
  if (reports_.empty() || reports_.back().kind == Report::Kind::Corner || reports_.back().left != left_ ||
      reports_.back().right != right_)
    reports_.push_back({0, 0, left_, right_, Report::Kind::Move});
  reports_.back().dx += dx;
  reports_.back().dy += dy;
}

void RelativePointer::MoveIntoCorner(INT64 reach) {
  while (!reports_.empty() && reports_.back().kind != Report::Kind::Buttons) reports_.pop_back();
  reports_.push_back({-reach, -reach, left_, right_, Report::Kind::Corner});
}

void RelativePointer::SetButton(PointerButton button, bool pressed) {
  bool& held = button == PointerButton::Left ? left_ : right_;
  // Repeating the current state adds no report, so a reader sees real changes only.
  if (held == pressed) return;
  held = pressed;
  reports_.push_back({0, 0, left_, right_});
}

// Counts for `pixels` (plus what earlier reports could not carry) such that
// counts * 8 / resolution, truncated, gives back the pixels; what is left stays for later.
INT32 RelativePointer::CountsFor(INT64 pixels, UINT64 resolution, INT64& leftover) {
  // Returns before the leftover is touched, so motion on an absent axis is dropped, and the
  // division by the resolution below is not reached.
  if (resolution == 0) return 0;  // axis absent
  pixels += leftover;
  const INT64 res = static_cast<INT64>(resolution);
  const INT64 magnitude = pixels < 0 ? -pixels : pixels;
  // At resolutions of 8 and more, rounding up stays within the pixel; below, round down.
  INT64 counts = res >= kPointerPixelsPerMillimetre ? (magnitude * res + kPointerPixelsPerMillimetre - 1) /
                                                          kPointerPixelsPerMillimetre
                                                    : magnitude * res / kPointerPixelsPerMillimetre;
  // Pixels beyond what 32 bits of counts can carry end up in the leftover and go out with later
  // reads.
  counts = std::min<INT64>(counts, std::numeric_limits<INT32>::max());
  if (pixels < 0) counts = -counts;
  // Uses the reader's own truncating formula to see what arrives. At resolution 3, one pixel gives
  // 0 counts and leaves 1; three pixels give 1 count, which reads as 2 pixels and leaves 1. At
  // resolution 10, five pixels give 7 counts and leave 0.
  leftover = pixels - counts * kPointerPixelsPerMillimetre / res;
  return static_cast<INT32>(counts);
}

EFI_STATUS EFIAPI RelativePointer::Reset(EFI_SIMPLE_POINTER_PROTOCOL* This, BOOLEAN) {
  RelativePointer* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->reports_.clear();
  // The held buttons are kept, so the next motion still reports a button that is down.
  self->leftoverX_ = self->leftoverY_ = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RelativePointer::GetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
  RelativePointer* self = From(This);
  if (!self || !State) return EFI_INVALID_PARAMETER;
  if (self->reports_.empty()) {
    if (self->onNothingToRead) self->onNothingToRead();
    return EFI_NOT_READY;
  }
  const Report report = self->reports_.front();
  self->reports_.pop_front();
  *State = {};
  State->RelativeMovementX = CountsFor(report.dx, self->mode_.ResolutionX, self->leftoverX_);
  State->RelativeMovementY = CountsFor(report.dy, self->mode_.ResolutionY, self->leftoverY_);
  if (report.kind == Report::Kind::Corner) self->leftoverX_ = self->leftoverY_ = 0;  // the corner is exact
  State->LeftButton = report.left;
  State->RightButton = report.right;
  return EFI_SUCCESS;
}

VOID EFIAPI RelativePointer::WaitNotify(EFI_EVENT Event, VOID* Context) {
  auto* self = static_cast<RelativePointer*>(Context);
  // Leaves the queue as it is, so the event keeps being signalled while reports wait.
  if (self->HasInput()) self->bootServices_->SignalEvent(Event);
}

}  // namespace host
