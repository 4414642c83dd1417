/*
 * Queues touch reports and hands them out one per GetState call, oldest first. Report adds to the
 * queue, Reset empties it, and WaitNotify signals the wait event while something is unread. The
 * static protocol functions find their object through the owner pointer stored beside the
 * protocol.
 */
#include "platform/host/pointer/absolute_pointer.h"

#include <algorithm>
#include <stdexcept>

namespace host {

AbsolutePointer::AbsolutePointer(EFI_BOOT_SERVICES* bootServices, const AbsoluteRange& range)
    : bootServices_(bootServices) {
  // Report clamps to these bounds, and std::clamp requires that the minimum is not above the
  // maximum.
  if (range.maxX <= range.minX || range.maxY <= range.minY)
    throw std::invalid_argument("touch screen: each axis needs a maximum above its minimum");
  mode_.AbsoluteMinX = range.minX;
  mode_.AbsoluteMinY = range.minY;
  mode_.AbsoluteMaxX = range.maxX;
  mode_.AbsoluteMaxY = range.maxY;
  mode_.Attributes = range.supportsAltActive ? EFI_ABSP_SupportsAltActive : 0;
  holder_.protocol = {Reset, GetState, nullptr, &mode_};
  holder_.owner = this;
  if (EFI_ERROR(bootServices_->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, this,
                                           &holder_.protocol.WaitForInput)))
    throw std::runtime_error("touch screen: cannot create the WaitForInput event");
}

AbsolutePointer::~AbsolutePointer() { bootServices_->CloseEvent(holder_.protocol.WaitForInput); }

AbsolutePointer* AbsolutePointer::From(EFI_ABSOLUTE_POINTER_PROTOCOL* This) {
  // The cast relies on protocol being the first member of Holder, so both share one address. It
  // holds just for pointers that Protocol() returned.
  return This ? reinterpret_cast<Holder*>(This)->owner : nullptr;
}

// Touching at 10, sliding to 20 and lifting there without a read in between leaves two reports:
// contact at 20, then no contact at 20.
void AbsolutePointer::Report(UINT64 x, UINT64 y, UINT32 activeButtons) {
  if (!(mode_.Attributes & EFI_ABSP_SupportsAltActive)) activeButtons &= ~EFI_ABS_AltActive;
  EFI_ABSOLUTE_POINTER_STATE state{};
  state.CurrentX = std::clamp(x, mode_.AbsoluteMinX, mode_.AbsoluteMaxX);
  state.CurrentY = std::clamp(y, mode_.AbsoluteMinY, mode_.AbsoluteMaxY);
  state.ActiveButtons = activeButtons;
  // A move with the contacts unchanged replaces an unread move; a contact change is kept.
  if (!reports_.empty() && reports_.back().ActiveButtons == activeButtons) {
    reports_.back() = state;
    return;
  }
  reports_.push_back(state);
}

EFI_STATUS EFIAPI AbsolutePointer::Reset(EFI_ABSOLUTE_POINTER_PROTOCOL* This, BOOLEAN) {
  AbsolutePointer* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->reports_.clear();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI AbsolutePointer::GetState(EFI_ABSOLUTE_POINTER_PROTOCOL* This, EFI_ABSOLUTE_POINTER_STATE* State) {
  AbsolutePointer* self = From(This);
  if (!self || !State) return EFI_INVALID_PARAMETER;
  if (self->reports_.empty()) {
    // Runs before the return, so a caller that polls in a loop gives the platform a chance to
    // advance.
    if (self->onNothingToRead) self->onNothingToRead();
    return EFI_NOT_READY;
  }
  *State = self->reports_.front();
  self->reports_.pop_front();
  return EFI_SUCCESS;
}

VOID EFIAPI AbsolutePointer::WaitNotify(EFI_EVENT Event, VOID* Context) {
  auto* self = static_cast<AbsolutePointer*>(Context);
  // Checking the event takes nothing from the queue, so it is signalled again until GetState has
  // drained the reports.
  if (!self->reports_.empty()) self->bootServices_->SignalEvent(Event);
}

}  // namespace host
