#include <chrono>
#include <string>
#include <vector>

#include "tests/platform_core/platform_fixture.h"

namespace {

using Log = std::vector<std::string>;

// Context for RecordNotify. Events hold its address, so it must outlive them.
struct Tag {
  Log* log;
  std::string name;
  // The level at which the latest notify ran.
  EFI_TPL seenTpl = 0;
};

VOID EFIAPI RecordNotify(EFI_EVENT, VOID* context) {
  auto* tag = static_cast<Tag*>(context);
  tag->log->push_back(tag->name);
  tag->seenTpl = host::Platform::Current().CurrentTpl();
}

VOID EFIAPI CountNotify(EFI_EVENT, VOID* context) { ++*static_cast<int*>(context); }

class CoreEventTest : public PlatformTest {
 protected:
  // Without a group this makes an ordinary event that only its own signal or timer triggers.
  EFI_EVENT MakeEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID* context,
                      const EFI_GUID* group = nullptr) {
    EFI_EVENT event = nullptr;
    EXPECT_EQ(bs->CreateEventEx(type, tpl, notify, context, group, &event), EFI_SUCCESS);
    return event;
  }
};

TEST_F(CoreEventTest, QueuedNotifiesRunHigherTplFirstThenInSignalOrder) {
  Log log;
  Tag c1{&log, "callback-1"}, n1{&log, "notify-1"}, c2{&log, "callback-2"}, n2{&log, "notify-2"};
  EFI_EVENT events[] = {MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &c1),
                        MakeEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecordNotify, &n1),
                        MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &c2),
                        MakeEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecordNotify, &n2)};
  // At the highest level no notify can run, so all four queue up and their order is decided in one
  // go.
  EFI_TPL old = bs->RaiseTPL(TPL_HIGH_LEVEL);
  for (EFI_EVENT e : events) ASSERT_EQ(bs->SignalEvent(e), EFI_SUCCESS);
  bs->SignalEvent(events[0]);  // already pending: still runs once
  EXPECT_TRUE(log.empty());
  // Lowering the level releases the queue: both TPL_NOTIFY entries run before the TPL_CALLBACK
  // ones, and within a level the earlier signal goes first.
  bs->RestoreTPL(old);
  EXPECT_EQ(log, (Log{"notify-1", "notify-2", "callback-1", "callback-2"}));
  EXPECT_EQ(n1.seenTpl, TPL_NOTIFY);
  EXPECT_EQ(c1.seenTpl, TPL_CALLBACK);
  EXPECT_EQ(platform.CurrentTpl(), TPL_APPLICATION);
}

TEST_F(CoreEventTest, NotifyWaitsUntilTplDropsBelowItsLevel) {
  Log log;
  Tag callback{&log, "callback"};
  EFI_EVENT event = MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &callback);
  EFI_TPL old = bs->RaiseTPL(TPL_CALLBACK);
  // The current level equals the notify's own, so it stays pending; it needs a level strictly
  // below.
  bs->SignalEvent(event);
  EFI_TPL inner = bs->RaiseTPL(TPL_NOTIFY);
  bs->RestoreTPL(inner);  // back to TPL_CALLBACK: not below the notify's level yet
  EXPECT_TRUE(log.empty());
  bs->RestoreTPL(old);
  EXPECT_EQ(log, Log{"callback"});

  bs->SignalEvent(event);  // at TPL_APPLICATION it runs at once
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(CoreEventTest, PeriodicTimerFiresOncePerPeriodOfVirtualTime) {
  int ticks = 0;
  EFI_EVENT timer = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &ticks);
  ASSERT_EQ(bs->SetTimer(timer, TimerPeriodic, kSecond), EFI_SUCCESS);
  // Stall counts in microseconds and SetTimer in units of 100 ns, so this is ten periods of
  // kSecond.
  bs->Stall(10'000'000);  // ten seconds in one stall
  EXPECT_EQ(ticks, 10);
  for (int i = 0; i < 4; ++i) bs->Stall(1'000'000);
  EXPECT_EQ(ticks, 14);
  // Brings the clock to one microsecond before the 15th period ends.
  bs->Stall(999'999);
  EXPECT_EQ(ticks, 14);
  EFI_TPL old = bs->RaiseTPL(TPL_HIGH_LEVEL);  // timer interrupts are off: ticks missed meanwhile collapse
  bs->Stall(5'000'000);
  EXPECT_EQ(ticks, 14);
  // The clock passed 15 to 19 seconds while the level was raised, five periods in all, yet the
  // timer notifies once.
  bs->RestoreTPL(old);
  EXPECT_EQ(ticks, 15);
  bs->Stall(1'000'000);
  EXPECT_EQ(ticks, 16);
  ASSERT_EQ(bs->SetTimer(timer, TimerCancel, 0), EFI_SUCCESS);
  bs->Stall(5'000'000);
  EXPECT_EQ(ticks, 16);
}

TEST_F(CoreEventTest, RelativeTimerFiresOnce) {
  int ticks = 0;
  EFI_EVENT timer = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, CountNotify, &ticks);
  ASSERT_EQ(bs->SetTimer(timer, TimerRelative, 3 * kSecond), EFI_SUCCESS);
  platform.AdvanceTime(2 * kSecond);
  EXPECT_EQ(ticks, 0);
  // The clock now stands at 12 seconds. A periodic timer would have fired four times; this one was
  // due once, at 3 seconds.
  platform.AdvanceTime(10 * kSecond);
  EXPECT_EQ(ticks, 1);
}

TEST_F(CoreEventTest, LongWaitTakesNoRealTime) {
  // Has no notify function: events of type EVT_NOTIFY_SIGNAL cannot be waited on.
  EFI_EVENT timer = MakeEvent(EVT_TIMER, 0, nullptr, nullptr);
  ASSERT_EQ(bs->SetTimer(timer, TimerRelative, 120 * kSecond), EFI_SUCCESS);
  auto start = std::chrono::steady_clock::now();
  // Preset to a wrong value so that the 0 checked below must come from WaitForEvent.
  UINTN index = 99;
  ASSERT_EQ(bs->WaitForEvent(1, &timer, &index), EFI_SUCCESS);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(index, 0u);
  // The wait moved the clock exactly to the due time and no further.
  EXPECT_EQ(platform.Now(), 120 * kSecond);
  EXPECT_LT(elapsed, std::chrono::seconds(1));
}

// A countdown as dialogs build it: a one-second tick counts down and signals "done",
// which is what the loop waits for.
struct Countdown {
  int remaining;
  EFI_EVENT done;
};
VOID EFIAPI CountdownTick(EFI_EVENT, VOID* context) {
  auto* c = static_cast<Countdown*>(context);
  // Equality with zero signals "done" once, even though the periodic tick goes on counting below
  // zero.
  if (--c->remaining == 0) host::Platform::Current().BootServices()->SignalEvent(c->done);
}

TEST_F(CoreEventTest, WaitOnEventSignalledByAnotherTimersNotify) {
  // The awaited event is no timer itself, so the wait has to keep running other timers' notifies.
  // 120 ticks of one second put the clock at 120 seconds.
  Countdown countdown{120, MakeEvent(0, 0, nullptr, nullptr)};
  EFI_EVENT tick = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountdownTick, &countdown);
  bs->SetTimer(tick, TimerPeriodic, kSecond);
  UINTN index;
  ASSERT_EQ(bs->WaitForEvent(1, &countdown.done, &index), EFI_SUCCESS);
  EXPECT_EQ(platform.Now(), 120 * kSecond);
}

TEST_F(CoreEventTest, SignallingAGroupMemberWakesEveryMemberOnce) {
  constexpr EFI_GUID kGroup = MakeTestGuid(1);
  int counts[4] = {};
  EFI_EVENT members[3];
  for (int i = 0; i < 3; ++i) members[i] = MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &counts[i], &kGroup);
  MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &counts[3]);  // not in the group
  // Signalling any one member is enough, and the signalled member itself still runs just once.
  ASSERT_EQ(bs->SignalEvent(members[1]), EFI_SUCCESS);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 0);
}

TEST_F(CoreEventTest, BootFlowSignalsNamedGroupsInCreationOrder) {
  Log log;
  Tag first{&log, "first"}, second{&log, "second"}, other{&log, "end-of-dxe"};
  MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &first, &EFI_EVENT_GROUP_READY_TO_BOOT);
  // Created between the other two and at a higher level, so it would show up in the first log if
  // groups were mixed.
  MakeEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecordNotify, &other, &EFI_END_OF_DXE_EVENT_GROUP_GUID);
  MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &second, &EFI_EVENT_GROUP_READY_TO_BOOT);
  platform.SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  EXPECT_EQ(log, (Log{"first", "second"}));
  platform.SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
  EXPECT_EQ(log, (Log{"first", "second", "end-of-dxe"}));
}

struct SelfClosing {
  int calls = 0;
  // The number of the call in which the event closes itself.
  int closeAt;
};
VOID EFIAPI CloseSelfNotify(EFI_EVENT event, VOID* context) {
  auto* s = static_cast<SelfClosing*>(context);
  if (++s->calls == s->closeAt) {
    // The event is closed while its notify is still running, so the platform must not use it as a
    // live event afterwards.
    EXPECT_EQ(host::Platform::Current().BootServices()->CloseEvent(event), EFI_SUCCESS);
  }
}

TEST_F(CoreEventTest, CloseEventInsideItsOwnNotify) {
  SelfClosing plain{0, 1};
  EFI_EVENT event = MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CloseSelfNotify, &plain);
  ASSERT_EQ(bs->SignalEvent(event), EFI_SUCCESS);
  EXPECT_EQ(plain.calls, 1);
  // Created right after the close, when a reused value would be most likely. The old value must
  // then be refused and must not reach this event, so the count stays at 1.
  EFI_EVENT later = MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CloseSelfNotify, &plain);
  EXPECT_NE(later, event);  // a closed event's value is never handed out again
  EXPECT_EQ(bs->SignalEvent(event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(plain.calls, 1);

  // Closes on the third tick; the other seven seconds of the stall bring no further calls.
  SelfClosing periodic{0, 3};
  EFI_EVENT timer = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CloseSelfNotify, &periodic);
  bs->SetTimer(timer, TimerPeriodic, kSecond);
  bs->Stall(10'000'000);
  EXPECT_EQ(periodic.calls, 3);
}

// A notify for waiting: checking an unsignalled event runs it, and by signalling the event it
// makes that same check succeed.
VOID EFIAPI SignalSelfNotify(EFI_EVENT event, VOID* context) {
  ++*static_cast<int*>(context);
  host::Platform::Current().BootServices()->SignalEvent(event);
}

TEST_F(CoreEventTest, CheckEventRunsWaitNotifyAndConsumesSignal) {
  int calls = 0;
  // TPL_NOTIFY is above the caller's level, so the notify runs before CheckEvent returns.
  EFI_EVENT event = MakeEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, SignalSelfNotify, &calls);
  EXPECT_EQ(bs->CheckEvent(event), EFI_SUCCESS);
  EXPECT_EQ(calls, 1);
  EFI_EVENT plain = MakeEvent(0, 0, nullptr, nullptr);
  EXPECT_EQ(bs->CheckEvent(plain), EFI_NOT_READY);
  bs->SignalEvent(plain);
  // A successful check clears the signal, so the next one reports not ready.
  EXPECT_EQ(bs->CheckEvent(plain), EFI_SUCCESS);
  EXPECT_EQ(bs->CheckEvent(plain), EFI_NOT_READY);
}

TEST_F(CoreEventTest, RejectsInvalidEventsAndWaits) {
  EFI_EVENT event;
  int n = 0;
  // The two notify types exclude each other. The calls below try a notify type without a function,
  // a notify at TPL_APPLICATION, and a type that does not exist.
  EXPECT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT, TPL_CALLBACK, CountNotify, &n, &event),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, nullptr, &n, &event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_APPLICATION, CountNotify, &n, &event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CreateEvent(0x1234, 0, nullptr, nullptr, &event), EFI_INVALID_PARAMETER);
  // This type already belongs to the exit-boot-services group, so it cannot be given another.
  EXPECT_EQ(bs->CreateEventEx(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK, CountNotify, &n,
                              &EFI_EVENT_GROUP_READY_TO_BOOT, &event),
            EFI_INVALID_PARAMETER);

  EFI_EVENT signalType = MakeEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &n);
  EFI_EVENT plain = MakeEvent(0, 0, nullptr, nullptr);
  UINTN index = 7;
  // Events that notify on signal can be neither checked nor waited on.
  EXPECT_EQ(bs->CheckEvent(signalType), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->WaitForEvent(1, &signalType, &index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->WaitForEvent(0, &plain, &index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->SetTimer(plain, TimerRelative, 1), EFI_INVALID_PARAMETER);  // not a timer event
  // Waiting is allowed only at TPL_APPLICATION; any higher level is refused.
  EFI_TPL old = bs->RaiseTPL(TPL_CALLBACK);
  EXPECT_EQ(bs->WaitForEvent(1, &plain, &index), EFI_UNSUPPORTED);
  bs->RestoreTPL(old);
}

// Scripted input as the sim feeds it: one event due at a set time, then nothing more.
class OneShotInput : public host::IdleSource {
 public:
  OneShotInput(UINT64 due, EFI_EVENT event) : due_(due), event_(event) {}
  // An empty result after delivery tells the platform that this source has nothing more to come.
  std::optional<UINT64> NextDueTime() override { return delivered_ ? std::nullopt : std::optional(due_); }
  void Pump(UINT64) override {
    // Set before the signal, so the source already counts as used up for whatever the signal sets
    // off.
    delivered_ = true;
    host::Platform::Current().BootServices()->SignalEvent(event_);
  }
  bool IsInputSource() const override { return true; }

 private:
  UINT64 due_;
  EFI_EVENT event_;
  bool delivered_ = false;
};

TEST_F(CoreEventTest, WaitJumpsToScriptedInputThenEndsWhenInputIsExhausted) {
  EFI_EVENT key = MakeEvent(0, 0, nullptr, nullptr);
  OneShotInput input(5 * kSecond, key);
  platform.AddIdleSource(&input);
  int ticks = 0;
  EFI_EVENT background = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &ticks);
  // Keeps firing for good, which shows that timers alone do not keep a wait alive once the input
  // has run out.
  bs->SetTimer(background, TimerPeriodic, kSecond / 15);  // a UI tick that never ends
  UINTN index = 9;
  ASSERT_EQ(bs->WaitForEvent(1, &key, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(platform.Now(), 5 * kSecond);
  // The first wait consumed the signal and the single input has been delivered, so this wait can
  // never end.
  EXPECT_THROW(bs->WaitForEvent(1, &key, &index), host::InputExhausted);
  // The source is a local registered by pointer, so it must be taken out before it goes out of
  // scope.
  platform.RemoveIdleSource(&input);
}

TEST_F(CoreEventTest, WaitWithNothingThatCanEverHappenEndsTheRun) {
  EFI_EVENT event = MakeEvent(0, 0, nullptr, nullptr);
  UINTN index;
  // There is no timer and no input source, so the wait throws instead of blocking.
  EXPECT_THROW(bs->WaitForEvent(1, &event, &index), host::InputExhausted);
}

TEST_F(CoreEventTest, SpinningOnCheckEventLetsTimeReachTheTimer) {
  EFI_EVENT timer = MakeEvent(EVT_TIMER, 0, nullptr, nullptr);
  bs->SetTimer(timer, TimerRelative, 2 * kSecond);
  EXPECT_EQ(bs->CheckEvent(timer), EFI_NOT_READY);
  EXPECT_EQ(platform.Now(), 0u);  // a single poll does not move time
  // The empty body is deliberate: repeated polling itself has to move the clock, and it stops
  // exactly at the due time.
  while (bs->CheckEvent(timer) == EFI_NOT_READY) {
  }
  EXPECT_EQ(platform.Now(), 2 * kSecond);
  EFI_EVENT never = MakeEvent(0, 0, nullptr, nullptr);
  EXPECT_THROW(
      for (;;) bs->CheckEvent(never), host::InputExhausted);
}

TEST_F(CoreEventTest, PollingBetweenStallsEndsOnceNoInputCanCome) {
  int ticks = 0;
  EFI_EVENT background = MakeEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &ticks);
  bs->SetTimer(background, TimerPeriodic, kSecond / 15);  // a UI tick that never ends
  EFI_EVENT never = MakeEvent(0, 0, nullptr, nullptr);
  // A dialog's key loop: a 1 ms stall, then a look for a key that no script will ever send.
  EXPECT_THROW(
      for (;;) {
        bs->Stall(1000);
        // The stall moves time on every pass, so a loop that gets nowhere is recognised by how
        // long it has gone without input.
        bs->CheckEvent(never);
      },
      host::InputExhausted);
  EXPECT_GE(platform.Now(), host::PlatformOptions{}.idleWaitLimit) << "not before the idle limit";
  EXPECT_GT(ticks, 0);
}

TEST_F(CoreEventTest, AnEditorsWaitOnAKeyAndItsPollTimerEndsOnceNoInputCanCome) {
  EFI_EVENT key = MakeEvent(0, 0, nullptr, nullptr);
  EFI_EVENT poll = MakeEvent(EVT_TIMER, 0, nullptr, nullptr);
  bs->SetTimer(poll, TimerPeriodic, kSecond / 50);  // wakes the loop to look at the pointer
  EFI_EVENT events[] = {key, poll};
  UINTN index = 0;
  EXPECT_THROW(
      for (;;) {
        bs->CheckEvent(key);
        bs->WaitForEvent(2, events, &index);
      },
      host::InputExhausted);
  EXPECT_GE(platform.Now(), host::PlatformOptions{}.idleWaitLimit);
}

// As velk-sim runs: once no input can come, any wait for it ends at once.
TEST(CoreEventPromptEnd, EveryKindOfWaitForInputEndsAtOnceButATimeoutIsReached) {
  host::PlatformOptions options;
  options.idleWaitLimit = 0;
  struct Case {
    const char* name;
    void (*wait)(EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT timer);
    bool periodic;     // the timer is a 15 Hz tick; else a one-shot timeout of 5 s
    bool reachesTimer;  // the loop ends by itself when the timeout fires
  };
  const Case cases[] = {
      {"spinning on a key while a tick runs", [](EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT) {
         while (bs->CheckEvent(key) != EFI_SUCCESS) {
         }
       }, true, false},
      {"stalling between looks", [](EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT) {
         while (bs->CheckEvent(key) != EFI_SUCCESS) bs->Stall(1000);
       }, true, false},
      {"waking on the tick", [](EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT timer) {
         EFI_EVENT events[] = {key, timer};
         for (UINTN index = 1; index != 0;) bs->WaitForEvent(2, events, &index);
       }, true, false},
      {"waiting for a key or the timeout", [](EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT timer) {
         EFI_EVENT events[] = {key, timer};
         UINTN index = 0;
         bs->WaitForEvent(2, events, &index);
       }, false, true},
      {"looking for a key until the timeout", [](EFI_BOOT_SERVICES* bs, EFI_EVENT key, EFI_EVENT timer) {
         while (bs->CheckEvent(key) != EFI_SUCCESS && bs->CheckEvent(timer) != EFI_SUCCESS) {
         }
       }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Platform platform(options);
    EFI_BOOT_SERVICES* bs = platform.BootServices();
    EFI_EVENT key = nullptr, timer = nullptr;
    ASSERT_EQ(bs->CreateEvent(0, 0, nullptr, nullptr, &key), EFI_SUCCESS);
    ASSERT_EQ(bs->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer), EFI_SUCCESS);
    bs->SetTimer(timer, c.periodic ? TimerPeriodic : TimerRelative, c.periodic ? kSecond / 15 : 5 * kSecond);
    if (c.reachesTimer) {
      EXPECT_NO_THROW(c.wait(bs, key, timer));
      EXPECT_EQ(platform.Now(), 5 * kSecond);
    } else {
      EXPECT_THROW(c.wait(bs, key, timer), host::InputExhausted);
      EXPECT_LT(platform.Now(), 10 * kSecond) << "no long wait on the tick";
    }
  }
}

TEST_F(CoreEventTest, ExitBootServicesNeedsTheCurrentMapKeyAndSignalsItsGroup) {
  int notified = 0;
  EFI_EVENT event;
  ASSERT_EQ(bs->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, CountNotify, &notified, &event), EFI_SUCCESS);
  UINTN size = 0, key = 0, descriptorSize = 0;
  UINT32 version = 0;
  // With a size of zero the call only reports the size needed and the descriptor size, which the
  // next line divides by.
  bs->GetMemoryMap(&size, nullptr, &key, &descriptorSize, &version);
  std::vector<EFI_MEMORY_DESCRIPTOR> map(size / descriptorSize);
  ASSERT_EQ(bs->GetMemoryMap(&size, map.data(), &key, &descriptorSize, &version), EFI_SUCCESS);
  // A key that does not match the current map is refused before the group is signalled, and the
  // correct key still works afterwards.
  EXPECT_EQ(bs->ExitBootServices(platform.FirmwareImageHandle(), key + 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(bs->ExitBootServices(platform.FirmwareImageHandle(), key), EFI_SUCCESS);
  EXPECT_EQ(notified, 1);
}

class CoreWallClockTest : public PlatformTest {
 protected:
  // Static because it runs before the base class is built, and the clock mode has to be known when
  // the platform is created.
  static host::PlatformOptions WallClock() {
    host::PlatformOptions options;
    options.wallClock = true;
    return options;
  }
  CoreWallClockTest() : PlatformTest(WallClock()) {}
};

TEST_F(CoreWallClockTest, StallAndTimersFollowRealTime) {
  int ticks = 0;
  EFI_EVENT timer;
  bs->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountNotify, &ticks, &timer);
  bs->SetTimer(timer, TimerPeriodic, kSecond / 100);  // 10 ms
  auto start = std::chrono::steady_clock::now();
  bs->Stall(55'000);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(55));
  // Now counts in units of 100 ns, so 550,000 is the 55 ms of the stall. Periods of 10 ms fit into
  // that five times, which gives the upper bound below.
  EXPECT_GE(platform.Now(), 550'000u);
  EXPECT_GE(ticks, 1);  // a busy host may oversleep: missed periods collapse, never add up
  EXPECT_LE(ticks, 5);
}

}  // namespace
