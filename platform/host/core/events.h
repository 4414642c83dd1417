// Events, timers and task priority levels with UEFI semantics, driven by the platform
// clock. A signalled notification runs as soon as the TPL is below its own level: higher
// levels first, in signal order within a level. Waiting jumps the virtual clock to the
// next timer or idle-source due time.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/uefi.h"

namespace host {

class VirtualClock;
class Trace;

class EventManager {
 public:
  // idleWaitLimit: how much virtual time a wait for input may still spend on periodic timers
  // once no input can come.
  EventManager(VirtualClock& clock, Trace& trace, UINT64 idleWaitLimit);
  ~EventManager();

  EFI_TPL CurrentTpl() const { return tpl_; }
  EFI_TPL Raise(EFI_TPL newTpl);
  void Restore(EFI_TPL oldTpl);

  EFI_STATUS Create(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, const VOID* context,
                    const EFI_GUID* group, EFI_EVENT* event);
  EFI_STATUS SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime);
  EFI_STATUS Signal(EFI_EVENT event);
  void SignalGroup(const EFI_GUID& group);
  EFI_STATUS Close(EFI_EVENT event);
  EFI_STATUS Check(EFI_EVENT event);
  EFI_STATUS Wait(UINTN count, EFI_EVENT* events, UINTN* index);
  bool IsValid(EFI_EVENT event) const;

  // Time: Stall and the platform move the clock through here so timers fire on the way.
  void AdvanceBy(UINT64 ticks);
  // A poll that found nothing. A caller that keeps polling without time passing is spinning:
  // after a few such polls the clock jumps to the next due time (InputExhausted when none).
  // Once no input can come, a caller that keeps looking for it, whether it spins, stalls
  // between looks or waits on periodic timers, is waiting for input that never comes: the
  // run ends (InputExhausted) after a few such looks and idleWaitLimit of virtual time,
  // unless a one-shot timer (a timeout) is still to fire.
  void NoteFruitlessPoll();
  // Work done for the firmware between its looks for input: those looks are no idle wait.
  void NoteWorkDone() {
    fruitlessPolls_ = 0;
    ForgetIdleWait();
  }

  void AddIdleSource(IdleSource* source);
  void RemoveIdleSource(IdleSource* source);

  // Called when an event is closed, so that protocol notifications can drop it.
  std::function<void(EFI_EVENT)> onClose;

 private:
  struct Event {
    UINT32 type;
    EFI_TPL notifyTpl;
    EFI_EVENT_NOTIFY notify;
    VOID* context;
    std::optional<EFI_GUID> group;
    UINT64 serial;
    bool signaled = false;
    bool queued = false;
    bool timerArmed = false;
    UINT64 triggerTime = 0;
    UINT64 period = 0;
  };

  Event* Find(EFI_EVENT event) const;
  void SignalOne(Event* e);
  void Queue(Event* e);
  void DispatchAbove(EFI_TPL level);
  void Dispatch() { DispatchAbove(tpl_); }
  bool TimersEnabled() const { return tpl_ < TPL_HIGH_LEVEL; }
  std::optional<UINT64> NextTimerDue() const;
  std::optional<UINT64> NextDue() const;
  void FireDueTimers();
  void PumpDueSources();
  void PollDue() {
    FireDueTimers();
    PumpDueSources();
  }
  void AdvanceTo(UINT64 when);
  bool InputCanArrive() const;
  bool RefillInput();  // asks the input sources for more input once none can come
  bool AnyArmedOneShot(UINTN count, EFI_EVENT* events) const;
  bool AnyArmedOneShot() const;
  bool AwaitsMoreThanTimers(UINTN count, EFI_EVENT* events) const;
  // One more look for input that found none; throws InputExhausted once the firmware is
  // waiting for input that can never come (see NoteFruitlessPoll).
  void NoteIdleWait(bool timeoutPending);
  void ForgetIdleWait() { idlePolls_ = 0; idleSince_.reset(); }

  VirtualClock& clock_;
  Trace& trace_;
  UINT64 idleWaitLimit_;
  EFI_TPL tpl_ = TPL_APPLICATION;
  std::map<EFI_EVENT, std::unique_ptr<Event>> events_;
  // Closed events keep their memory, so a stale event value never names a new event.
  std::vector<std::unique_ptr<Event>> retiredEvents_;
  std::array<std::deque<Event*>, TPL_HIGH_LEVEL + 1> queues_;
  std::vector<IdleSource*> idleSources_;
  UINT64 nextSerial_ = 1;
  unsigned fruitlessPolls_ = 0;
  // Looks for input that found nothing while no input could come: how many, since when.
  unsigned idlePolls_ = 0;
  std::optional<UINT64> idleSince_;
};

}  // namespace host
