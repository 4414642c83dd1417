// Three levels of 256 pointers each: the id's bits 16-23 select the table, 8-15 the page,
// 0-7 the slot. Tables and pages are allocated when the first id that needs them comes.
// Released ids wait in a stack and are handed out again before new ones, so the registry
// grows only with the number of objects alive at once.
#include "setup_ui/core/hit_targets.h"

#include "lib/pool.h"

namespace {

constexpr UINT32 kFanOut = 256;
constexpr UINT32 kIdLimit = 1u << 24;

struct HitPage {
  VOID* Slots[kFanOut];
};
struct HitTable {
  HitPage* Pages[kFanOut];
};
struct HitRoot {
  HitTable* Tables[kFanOut];
  UINT32 NextId;
  UINT32* FreeIds;  // released ids, the most recent last
  UINT32 FreeCount;
  UINT32 FreeCapacity;
};

HitRoot* mHitRoot = nullptr;

constexpr UINT32 TableIndex(UINT32 Id) { return (Id >> 16) & 0xFF; }
constexpr UINT32 PageIndex(UINT32 Id) { return (Id >> 8) & 0xFF; }
constexpr UINT32 SlotIndex(UINT32 Id) { return Id & 0xFF; }

// The page that holds Id, allocating it (and its table) when missing.
HitPage* PageFor(UINT32 Id) {
  HitTable*& table = mHitRoot->Tables[TableIndex(Id)];
  if (table == nullptr) table = static_cast<HitTable*>(AllocateZeroPool(sizeof(HitTable)));
  if (table == nullptr) return nullptr;
  HitPage*& page = table->Pages[PageIndex(Id)];
  if (page == nullptr) page = static_cast<HitPage*>(AllocateZeroPool(sizeof(HitPage)));
  return page;
}

// The page of an id handed out before (its page exists), or NULL for any other id.
HitPage* ExistingPage(UINT32 Id) {
  if (mHitRoot == nullptr || Id == 0 || Id >= mHitRoot->NextId) return nullptr;
  HitTable* table = mHitRoot->Tables[TableIndex(Id)];
  return table != nullptr ? table->Pages[PageIndex(Id)] : nullptr;
}

bool PushFreeId(UINT32 Id) {
  HitRoot& root = *mHitRoot;
  if (root.FreeCount == root.FreeCapacity) {
    const UINT32 capacity = root.FreeCapacity == 0 ? 64 : root.FreeCapacity * 2;
    auto* grown = static_cast<UINT32*>(
        ReallocatePool(root.FreeCapacity * sizeof(UINT32), capacity * sizeof(UINT32), root.FreeIds));
    if (grown == nullptr) return false;
    root.FreeIds = grown;
    root.FreeCapacity = capacity;
  }
  root.FreeIds[root.FreeCount++] = Id;
  return true;
}

}  // namespace

UINT32 UiRegisterHitTarget(VOID* Object) {
  if (mHitRoot == nullptr) {
    mHitRoot = static_cast<HitRoot*>(AllocateZeroPool(sizeof(HitRoot)));
    if (mHitRoot == nullptr) return 0;
    mHitRoot->NextId = 1;
  }
  if (mHitRoot->FreeCount != 0) {
    const UINT32 id = mHitRoot->FreeIds[--mHitRoot->FreeCount];
    ExistingPage(id)->Slots[SlotIndex(id)] = Object;
    return id;
  }
  const UINT32 id = mHitRoot->NextId;
  if (id >= kIdLimit) return 0;
  HitPage* page = PageFor(id);
  if (page == nullptr) return 0;
  page->Slots[SlotIndex(id)] = Object;
  mHitRoot->NextId = id + 1;
  return id;
}

VOID UiReleaseHitTarget(UINT32 Id) {
  HitPage* page = ExistingPage(Id);
  if (page == nullptr || page->Slots[SlotIndex(Id)] == nullptr) return;  // never handed out, or released
  page->Slots[SlotIndex(Id)] = nullptr;
  // Without room in the stack the id is merely not reused.
  PushFreeId(Id);
}

VOID* UiLookupHitTarget(UINT32 Id) {
  if (mHitRoot == nullptr || Id == 0 || Id >= kIdLimit) return nullptr;
  const HitTable* table = mHitRoot->Tables[TableIndex(Id)];
  if (table == nullptr) return nullptr;
  const HitPage* page = table->Pages[PageIndex(Id)];
  return page != nullptr ? page->Slots[SlotIndex(Id)] : nullptr;
}

VOID UiFreeHitTargets() {
  if (mHitRoot == nullptr) return;
  for (HitTable*& table : mHitRoot->Tables) {
    if (table == nullptr) continue;
    for (HitPage*& page : table->Pages) FreePool(page);
    FreePool(table);
  }
  FreePool(mHitRoot->FreeIds);
  FreePool(mHitRoot);
}
