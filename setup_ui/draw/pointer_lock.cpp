/*
 * Keeps the lock in one atomic word: acquiring swaps released for acquired in a single step, and
 * waiting repeats that attempt. The lock records no owner, so a holder that waits for it again
 * spins forever.
 */
#include "setup_ui/draw/pointer_lock.h"

BOOLEAN UiAcquireSpinLockOrFail(UI_SPIN_LOCK* Lock) {
  UINTN expected = UI_SPIN_LOCK_RELEASED;
  return __atomic_compare_exchange_n(Lock, &expected, UI_SPIN_LOCK_ACQUIRED, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED)
             ? TRUE
             : FALSE;
}

VOID UiAcquireSpinLock(UI_SPIN_LOCK* Lock) {
  while (!UiAcquireSpinLockOrFail(Lock)) __builtin_ia32_pause();
}

VOID UiReleaseSpinLock(UI_SPIN_LOCK* Lock) { __atomic_store_n(Lock, UI_SPIN_LOCK_RELEASED, __ATOMIC_RELEASE); }
