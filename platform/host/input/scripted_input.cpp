#include "platform/host/input/scripted_input.h"

namespace host {

ScriptedInput::ScriptedInput(std::vector<InputEvent> events, UINT64 startTime, KeyQueue& keys)
    : events_(std::move(events)), startTime_(startTime), keys_(keys) {}

std::optional<UINT64> ScriptedInput::NextDueTime() {
  if (Exhausted()) return std::nullopt;
  return startTime_ + events_[next_].due;
}

// A late call delivers every overdue event at once. The index moves before Deliver() runs, so
// onDelivered sees Undelivered() without the current event.
void ScriptedInput::Pump(UINT64 now) {
  while (!Exhausted() && startTime_ + events_[next_].due <= now) Deliver(events_[next_++]);
}

bool ScriptedInput::Refill() {
  if (!Exhausted() || !keys_.Empty() || !onExhausted) return false;
  std::vector<InputEvent> more = onExhausted();
  if (more.empty()) return false;
  const UINT64 offset = Platform::Current().Now() - startTime_;
  for (InputEvent& e : more) {
    e.due += offset;
    events_.push_back(e);
  }
  return true;
}

void ScriptedInput::Deliver(const InputEvent& e) {
  if (onDelivered) onDelivered(e);
  if (e.kind == InputEvent::Kind::Key) {
    keys_.Push(e.key.ScanCode, e.key.UnicodeChar);
    return;
  }
  if (e.kind == InputEvent::Kind::Idle) return;
  if (!pointer_) {
    ++droppedPointerEvents_;
    return;
  }
  switch (e.kind) {
    case InputEvent::Kind::MoveTo: pointer_->MoveTo(e.x, e.y); break;
    case InputEvent::Kind::MoveBy: pointer_->MoveBy(e.x, e.y); break;
    case InputEvent::Kind::Button: pointer_->SetButton(e.button, e.pressed); break;
    case InputEvent::Kind::Touch: pointer_->Touch(e.x, e.y, e.pressed); break;
    default: break;
  }
}

}  // namespace host
