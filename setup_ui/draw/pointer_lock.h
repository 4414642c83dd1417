// The input lock: a spin lock (1 released, 2 acquired) that keeps timer-driven code from
// re-entering the pointer polling half-way. The polling steps only try it; the steps that
// publish results wait for it.
#pragma once
#include "uefi/base.h"

typedef volatile UINTN UI_SPIN_LOCK;

constexpr UINTN UI_SPIN_LOCK_RELEASED = 1;
constexpr UINTN UI_SPIN_LOCK_ACQUIRED = 2;

// TRUE when the lock was free and is now held; FALSE (nothing changed) when it was held.
BOOLEAN UiAcquireSpinLockOrFail(UI_SPIN_LOCK* Lock);
// Waits until the lock is free, then holds it.
VOID UiAcquireSpinLock(UI_SPIN_LOCK* Lock);
VOID UiReleaseSpinLock(UI_SPIN_LOCK* Lock);
