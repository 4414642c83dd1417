#include "platform/host/core/events.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/host/core/clock.h"
#include "platform/host/core/trace.h"

namespace host {
namespace {

constexpr UINT64 kTimerTick = 100'000;          // 10 ms: the period of a "every tick" timer
constexpr UINT64 kWallClockWaitSlice = 100'000;  // interactive waits look at their sources this often
constexpr unsigned kSpinPollsBeforeJump = 64;
// Looks for input in a row, none of which found any, that make a wait for input (a flush of
// the key queue makes one).
constexpr unsigned kIdlePollsOfAWait = 64;
// Bounds the loops in which something stays due but the clock does not move.
constexpr unsigned kMaxStepsWithoutProgress = 10'000;
constexpr UINT32 kPlainEventTypeBits = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL;

// Restores the TPL however a notification function is left (a reset unwinds through it).
class TplRestorer {
 public:
  TplRestorer(EFI_TPL& tpl, EFI_TPL saved) : tpl_(tpl), saved_(saved) {}
  ~TplRestorer() { tpl_ = saved_; }

 private:
  EFI_TPL& tpl_;
  EFI_TPL saved_;
};

}  // namespace

EventManager::EventManager(VirtualClock& clock, Trace& trace, UINT64 idleWaitLimit)
    : clock_(clock), trace_(trace), idleWaitLimit_(idleWaitLimit) {}

EventManager::~EventManager() = default;

// The handle is only compared as a map key, so a closed or invented value gives null and is not
// dereferenced.
EventManager::Event* EventManager::Find(EFI_EVENT event) const {
  auto it = events_.find(event);
  return it == events_.end() ? nullptr : it->second.get();
}

bool EventManager::IsValid(EFI_EVENT event) const { return Find(event) != nullptr; }

EFI_TPL EventManager::Raise(EFI_TPL newTpl) {
  EFI_TPL old = tpl_;
  if (newTpl > TPL_HIGH_LEVEL) newTpl = TPL_HIGH_LEVEL;
  if (newTpl > tpl_) tpl_ = newTpl;  // raising to a lower level is a caller error: keep the current one
  return old;
}

void EventManager::Restore(EFI_TPL oldTpl) {
  if (oldTpl > tpl_) return;  // "restoring" upwards is a caller error
  // Notifications held back by the raised level run before it drops: going from 16 to 4 releases
  // those waiting at levels 5 to 16.
  DispatchAbove(oldTpl);
  tpl_ = oldTpl;
  // Timers do not fire at TPL_HIGH_LEVEL, so those that fell due there are caught up here.
  if (TimersEnabled()) PollDue();
}

EFI_STATUS EventManager::Create(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, const VOID* context,
                                const EFI_GUID* group, EFI_EVENT* event) {
  if (!event) return EFI_INVALID_PARAMETER;
  std::optional<EFI_GUID> eventGroup;
  // These two types are matched as whole values and turned into group membership, so SignalGroup
  // reaches them like other members.
  if (type == EVT_SIGNAL_EXIT_BOOT_SERVICES || type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) {
    if (group) return EFI_INVALID_PARAMETER;
    eventGroup = type == EVT_SIGNAL_EXIT_BOOT_SERVICES ? EFI_EVENT_GROUP_EXIT_BOOT_SERVICES
                                                       : EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  } else {
    if (type & ~kPlainEventTypeBits) return EFI_INVALID_PARAMETER;
    if (group) eventGroup = *group;
  }
  const bool notifies = type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL);
  if ((type & EVT_NOTIFY_WAIT) && (type & EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  // Dispatch runs only levels above the current one, so a notification at TPL_APPLICATION would
  // never get in while an application runs at that level.
  if (notifies && (!notify || notifyTpl <= TPL_APPLICATION || notifyTpl > TPL_HIGH_LEVEL))
    return EFI_INVALID_PARAMETER;

  auto e = std::make_unique<Event>(Event{type, notifyTpl, notify, const_cast<VOID*>(context), eventGroup,
                                         nextSerial_++});
  EFI_EVENT handle = e.get();
  events_.emplace(handle, std::move(e));
  *event = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EventManager::SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime) {
  Event* e = Find(event);
  if (!e || !(e->type & EVT_TIMER) || type > TimerRelative) return EFI_INVALID_PARAMETER;
  e->timerArmed = false;
  if (type == TimerCancel) return EFI_SUCCESS;
  // A period of 0 marks a one-shot timer, so a periodic request of 0 is lifted to the 100,000
  // minimum.
  e->period = type == TimerPeriodic ? std::max(triggerTime, kTimerTick) : 0;
  e->triggerTime = clock_.Now() + (type == TimerPeriodic ? e->period : triggerTime);
  e->timerArmed = true;
  return EFI_SUCCESS;
}

void EventManager::Queue(Event* e) {
  // An event is queued at most once, which lets Close remove it with a single erase.
  if (e->queued) return;
  queues_[e->notifyTpl].push_back(e);
  e->queued = true;
}

void EventManager::SignalOne(Event* e) {
  // Further signals have no effect until Check or DispatchAbove clears the flag.
  if (e->signaled) return;
  e->signaled = true;
  if (e->type & EVT_NOTIFY_SIGNAL) Queue(e);
}

EFI_STATUS EventManager::Signal(EFI_EVENT event) {
  Event* e = Find(event);
  if (!e) return EFI_INVALID_PARAMETER;
  fruitlessPolls_ = 0;
  ForgetIdleWait();  // whatever was signalled may be what the firmware waits for
  if (e->group) {
    SignalGroup(*e->group);
    return EFI_SUCCESS;
  }
  trace_.Line("signal", "event" + std::to_string(e->serial));
  SignalOne(e);
  Dispatch();
  return EFI_SUCCESS;
}

void EventManager::SignalGroup(const EFI_GUID& group) {
  trace_.Line("signal-group", trace_.GuidName(group));
  std::vector<Event*> members;
  for (auto& [handle, e] : events_)
    if (e->group && *e->group == group) members.push_back(e.get());
  // The map is ordered by handle address; sorting by serial gives creation order instead, which
  // does not vary with memory layout.
  std::sort(members.begin(), members.end(), [](Event* a, Event* b) { return a->serial < b->serial; });
  // All members are queued before a notification runs, so a callback that closes one cannot leave
  // this list with a pointer still to be used.
  for (Event* e : members) SignalOne(e);
  Dispatch();
}

void EventManager::DispatchAbove(EFI_TPL level) {
  for (;;) {
    // The search restarts at the top each time because the last notification may have queued
    // something higher.
    EFI_TPL highest = TPL_HIGH_LEVEL;
    while (highest > level && queues_[highest].empty()) --highest;
    if (highest <= level) return;
    Event* e = queues_[highest].front();
    queues_[highest].pop_front();
    // Both flags are cleared before the call, so the notification can signal its own event and be
    // queued again.
    e->queued = false;
    if (e->type & EVT_NOTIFY_SIGNAL) e->signaled = false;
    EFI_EVENT_NOTIFY notify = e->notify;
    VOID* context = e->context;
    // The old level must be captured before the next line raises it.
    TplRestorer restore(tpl_, tpl_);
    tpl_ = highest;
    notify(e, context);  // may close e: nothing touches it afterwards
  }
}

EFI_STATUS EventManager::Close(EFI_EVENT event) {
  Event* e = Find(event);
  if (!e) return EFI_INVALID_PARAMETER;
  if (e->queued) {
    auto& queue = queues_[e->notifyTpl];
    // A pointer left in the queue would make dispatch call the notification of a closed event.
    queue.erase(std::find(queue.begin(), queue.end(), e));
  }
  if (onClose) onClose(event);
  auto it = events_.find(event);
  retiredEvents_.push_back(std::move(it->second));
  events_.erase(it);
  return EFI_SUCCESS;
}

EFI_STATUS EventManager::Check(EFI_EVENT event) {
  Event* e = Find(event);
  if (!e || (e->type & EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  PollDue();
  e = Find(event);  // a timer's or a source's notification may have closed it
  if (!e) return EFI_INVALID_PARAMETER;
  if (!e->signaled && (e->type & EVT_NOTIFY_WAIT)) {
    // If the current TPL is not below the notify level, the notification stays queued and the
    // check reports not ready.
    Queue(e);
    Dispatch();  // the wait notification may signal the event
    e = Find(event);
    if (!e) return EFI_INVALID_PARAMETER;
  }
  if (e->signaled) {
    // A successful check consumes the signal, so the next one needs a new signal.
    e->signaled = false;
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

std::optional<UINT64> EventManager::NextTimerDue() const {
  std::optional<UINT64> due;
  for (auto& [handle, e] : events_)
    if (e->timerArmed && (!due || e->triggerTime < *due)) due = e->triggerTime;
  return due;
}

std::optional<UINT64> EventManager::NextDue() const {
  // At TPL_HIGH_LEVEL timers are left out, since stepping to one that cannot fire would get
  // AdvanceTo nowhere.
  std::optional<UINT64> due = TimersEnabled() ? NextTimerDue() : std::nullopt;
  for (IdleSource* source : idleSources_) {
    auto when = source->NextDueTime();
    if (when && (!due || *when < *due)) due = when;
  }
  return due;
}

bool EventManager::InputCanArrive() const {
  return std::any_of(idleSources_.begin(), idleSources_.end(), [](IdleSource* s) {
    return s->IsInputSource() && (s->NextDueTime().has_value() || s->HoldsUnreadInput());
  });
}

bool EventManager::RefillInput() {
  auto sources = idleSources_;
  for (IdleSource* source : sources)
    if (source->IsInputSource() && source->Refill()) return true;
  return false;
}

bool EventManager::AnyArmedOneShot(UINTN count, EFI_EVENT* events) const {
  for (UINTN i = 0; i < count; ++i) {
    Event* e = Find(events[i]);
    if (e && e->timerArmed && e->period == 0) return true;
  }
  return false;
}

bool EventManager::AnyArmedOneShot() const {
  if (!TimersEnabled()) return false;
  return std::any_of(events_.begin(), events_.end(),
                     [](const auto& entry) { return entry.second->timerArmed && entry.second->period == 0; });
}

bool EventManager::AwaitsMoreThanTimers(UINTN count, EFI_EVENT* events) const {
  for (UINTN i = 0; i < count; ++i) {
    Event* e = Find(events[i]);
    if (e && !(e->type & EVT_TIMER)) return true;
  }
  return false;
}

void EventManager::NoteIdleWait(bool timeoutPending) {
  if (InputCanArrive() || timeoutPending) {
    ForgetIdleWait();
    return;
  }
  if (!idleSince_) idleSince_ = clock_.Now();
  if (++idlePolls_ >= kIdlePollsOfAWait && clock_.Now() - *idleSince_ >= idleWaitLimit_) {
    if (!RefillInput()) throw InputExhausted{};
    ForgetIdleWait();
  }
}

void EventManager::FireDueTimers() {
  if (!TimersEnabled()) return;
  const UINT64 now = clock_.Now();
  std::vector<Event*> due;
  for (auto& [handle, e] : events_)
    if (e->timerArmed && e->triggerTime <= now) due.push_back(e.get());
  if (due.empty()) return;
  // Earlier due times are signalled first, with creation order breaking ties.
  std::sort(due.begin(), due.end(), [](Event* a, Event* b) {
    return a->triggerTime != b->triggerTime ? a->triggerTime < b->triggerTime : a->serial < b->serial;
  });
  for (Event* e : due) {
    if (e->period) {
      // Due at 100 with period 50 and now 230: 130 / 50 is 2, so 3 periods are added and the next
      // trigger is 250.
      e->triggerTime += ((now - e->triggerTime) / e->period + 1) * e->period;  // missed periods collapse into one
    } else {
      e->timerArmed = false;
    }
    SignalOne(e);
  }
  Dispatch();
}

void EventManager::PumpDueSources() {
  const UINT64 now = clock_.Now();
  auto sources = idleSources_;  // a source may remove itself while pumped
  for (IdleSource* source : sources) {
    // An earlier source's Pump may have removed this one, so its pointer is checked before use.
    if (std::find(idleSources_.begin(), idleSources_.end(), source) == idleSources_.end()) continue;
    auto when = source->NextDueTime();
    if (when && *when <= now) source->Pump(now);
  }
}

void EventManager::AdvanceTo(UINT64 when) {
  fruitlessPolls_ = 0;
  unsigned stepsWithoutProgress = 0;
  for (;;) {
    // The next due time is asked for on every step because callbacks may arm or cancel timers.
    auto next = NextDue();
    if (!next || *next > when) break;
    UINT64 before = clock_.Now();
    if (*next > before) clock_.AdvanceTo(*next);
    PollDue();
    if (clock_.Now() == before && ++stepsWithoutProgress > kMaxStepsWithoutProgress) break;
  }
  clock_.AdvanceTo(when);
  PollDue();
}

void EventManager::AdvanceBy(UINT64 ticks) { AdvanceTo(clock_.Now() + ticks); }

void EventManager::NoteFruitlessPoll() {
  // Counted on every poll, whether the caller spins or stalls between polls (Stall moves the
  // clock and so ends a spin, but not the wait for input that can no longer come). A caller
  // that polls while a timeout is pending reaches it.
  NoteIdleWait(AnyArmedOneShot());
  if (++fruitlessPolls_ < kSpinPollsBeforeJump) return;
  fruitlessPolls_ = 0;
  auto next = NextDue();
  if (!next && RefillInput()) next = NextDue();
  if (!next) throw InputExhausted{};
  AdvanceTo(std::max(*next, clock_.Now()));
}

EFI_STATUS EventManager::Wait(UINTN count, EFI_EVENT* events, UINTN* index) {
  if (tpl_ != TPL_APPLICATION) return EFI_UNSUPPORTED;
  if (count == 0 || !events || !index) return EFI_INVALID_PARAMETER;
  unsigned stepsWithoutProgress = 0;
  for (;;) {
    for (UINTN i = 0; i < count; ++i) {
      EFI_STATUS status = Check(events[i]);
      if (status != EFI_NOT_READY) {
        *index = i;
        // A timer that ends the wait is no input: the wait for input goes on.
        Event* e = Find(events[i]);
        if (!e || !(e->type & EVT_TIMER)) ForgetIdleWait();
        return status;
      }
    }
    const UINT64 now = clock_.Now();
    auto next = NextDue();
    if (!next && RefillInput()) next = NextDue();
    if (!next) throw InputExhausted{};
    // A wait on timers alone is a delay, not a wait for input; one with a timeout reaches it.
    if (AwaitsMoreThanTimers(count, events)) NoteIdleWait(AnyArmedOneShot(count, events));
    if (*next <= now) {
      if (++stepsWithoutProgress > kMaxStepsWithoutProgress)
        throw std::logic_error("an idle source reports a due time but delivers nothing");
    } else {
      stepsWithoutProgress = 0;
    }
    AdvanceTo(clock_.IsWallClock() ? std::min(*next, now + kWallClockWaitSlice) : std::max(*next, now));
  }
}

// The pointer is not owned: a source must be removed before it is destroyed. Adding it twice has
// no effect.
void EventManager::AddIdleSource(IdleSource* source) {
  if (std::find(idleSources_.begin(), idleSources_.end(), source) == idleSources_.end())
    idleSources_.push_back(source);
}

void EventManager::RemoveIdleSource(IdleSource* source) {
  idleSources_.erase(std::remove(idleSources_.begin(), idleSources_.end(), source), idleSources_.end());
}

}  // namespace host
