// Scripted input as an idle source of the platform: each parsed event is delivered to the
// key queue or the pointer sink when the platform clock reaches its due time.
#pragma once
#include <functional>
#include <vector>

#include "platform/host/console/key_queue.h"
#include "platform/host/input/input_script.h"
#include "platform/host/input/pointer_sink.h"
#include "platform/host/platform.h"

namespace host {

class ScriptedInput : public IdleSource {
 public:
  // Event due times count from `startTime` (platform clock, 100 ns units).
  ScriptedInput(std::vector<InputEvent> events, UINT64 startTime, KeyQueue& keys);

  // The pointer devices attach here once they exist; until then pointer events are counted
  // as dropped.
  void SetPointerSink(PointerSink* sink) { pointer_ = sink; }

  // Called for each event as it is delivered (the trace).
  std::function<void(const InputEvent&)> onDelivered;
  // Called when every event is delivered and read and the firmware waits for input: returns
  // further events (due times counting from now), none to let the run end.
  std::function<std::vector<InputEvent>()> onExhausted;

  std::optional<UINT64> NextDueTime() override;
  void Pump(UINT64 now) override;
  bool IsInputSource() const override { return true; }
  // Keys delivered but not read yet (a loop busy with the pointer reads keys later).
  bool HoldsUnreadInput() const override { return !keys_.Empty(); }
  bool Refill() override;

  bool Exhausted() const { return next_ == events_.size(); }
  size_t DroppedPointerEvents() const { return droppedPointerEvents_; }
  // The events not delivered yet, with their due times relative to the script start.
  std::vector<InputEvent> Undelivered() const { return {events_.begin() + next_, events_.end()}; }

 private:
  void Deliver(const InputEvent& event);

  std::vector<InputEvent> events_;
  size_t next_ = 0;
  UINT64 startTime_;
  KeyQueue& keys_;
  PointerSink* pointer_ = nullptr;
  size_t droppedPointerEvents_ = 0;
};

}  // namespace host
