// Keys waiting to be read from the console, in arrival order. Scripted input and the
// terminal push; the text input protocols pop.
#pragma once
#include <deque>
#include <functional>
#include <optional>

#include "uefi/protocol/simple_text_input_ex.h"

namespace host {

class KeyQueue {
 public:
  void Push(const EFI_KEY_DATA& key);
  void Push(UINT16 scanCode, CHAR16 unicodeChar);
  std::optional<EFI_KEY_DATA> Pop();
  bool Empty() const { return keys_.empty(); }
  size_t Size() const { return keys_.size(); }
  void Clear() { keys_.clear(); }

  // Called for each key as it arrives (key notifications of the extended input protocol).
  std::function<void(const EFI_KEY_DATA&)> onArrival;
  // Called for each key pushed, before onArrival (a recording of the session).
  std::function<void(const EFI_KEY_DATA&)> onPushed;

 private:
  std::deque<EFI_KEY_DATA> keys_;
};

}  // namespace host
