/*
 * Holds the driver's settings in static buffers and lists each with its name, address and size in
 * one constant table. ResetDriverStores has to run before the first request, since the buffers
 * start out zeroed. Afterwards callers read and write the buffers in place through the table's
 * pointers.
 */
#include "driver_stores.h"

#include "hii/mFormSetTestMain.h"
#include "lib/cxx.h"
#include "lib/mem.h"
#include "lib/unicode_string.h"

namespace {

SHARED_CONFIG mSharedConfig;
MAIN_CONFIG mMainConfig;
UINT8 mBootConfig[4];
UINT8 mDynamicConfig[2];
UINT8 mHiddenConfig[2];
UINT8 mPlainConfig[2];

// Every store holds non-zero values, so that a buffer filled from the driver differs from a
// zeroed one.
constexpr SHARED_CONFIG kSharedStart = {1, 2, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2026, 3, 14}, {10, 20, 30},
                                        1, 0, 1};
constexpr MAIN_CONFIG kMainStart = {0, 5, {u'V', u'e', u'l', u'k'}};

// Only the table is constant; the buffers behind it change. Its order is also the order in which a
// NULL request returns the stores.
constinit const DRIVER_STORE kStores[] = {
    {u"SharedConfig", &mSharedConfig, sizeof(mSharedConfig)},
    {u"MainConfig", &mMainConfig, sizeof(mMainConfig)},
    {u"BootConfig", mBootConfig, sizeof(mBootConfig)},
    {u"DynamicConfig", mDynamicConfig, sizeof(mDynamicConfig)},
    {u"HiddenConfig", mHiddenConfig, sizeof(mHiddenConfig)},
    {u"PlainConfig", mPlainConfig, sizeof(mPlainConfig)},
};

}  // namespace

VOID ResetDriverStores() {
  mSharedConfig = kSharedStart;
  mMainConfig = kMainStart;
  // Must be as long as mBootConfig, whose size decides how many bytes CopyMem reads from here.
  constexpr UINT8 bootStart[] = {1, 0, 0, 0};
  constexpr UINT8 pairStart[] = {1, 0};
  CopyMem(mBootConfig, bootStart, sizeof(mBootConfig));
  CopyMem(mDynamicConfig, pairStart, sizeof(mDynamicConfig));
  CopyMem(mHiddenConfig, pairStart, sizeof(mHiddenConfig));
  CopyMem(mPlainConfig, pairStart, sizeof(mPlainConfig));
}

const DRIVER_STORE* FindDriverStore(const CHAR16* Name) {
  if (Name == nullptr) return nullptr;
  for (const DRIVER_STORE& store : kStores)
    if (StrCmp(store.Name, Name) == 0) return &store;
  return nullptr;
}

const DRIVER_STORE* DriverStores(UINTN* Count) {
  *Count = ARRAY_SIZE(kStores);
  return kStores;
}
