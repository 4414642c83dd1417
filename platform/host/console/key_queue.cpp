#include "platform/host/console/key_queue.h"

namespace host {

void KeyQueue::Push(const EFI_KEY_DATA& key) {
  keys_.push_back(key);
  if (onPushed) onPushed(key);
  if (onArrival) onArrival(key);
}

void KeyQueue::Push(UINT16 scanCode, CHAR16 unicodeChar) {
  EFI_KEY_DATA key{};
  key.Key = {scanCode, unicodeChar};
  key.KeyState.KeyShiftState = EFI_SHIFT_STATE_VALID;
  key.KeyState.KeyToggleState = EFI_TOGGLE_STATE_VALID;
  Push(key);
}

std::optional<EFI_KEY_DATA> KeyQueue::Pop() {
  if (keys_.empty()) return std::nullopt;
  EFI_KEY_DATA key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace host
