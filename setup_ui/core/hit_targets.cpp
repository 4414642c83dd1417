// Three levels of 256 pointers each: the id's bits 16-23 select the table, 8-15 the page,
// 0-7 the slot. Tables and pages are allocated when the first id that needs them comes.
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

}  // namespace

UINT32 UiRegisterHitTarget(VOID* Object) {
  if (mHitRoot == nullptr) {
    mHitRoot = static_cast<HitRoot*>(AllocateZeroPool(sizeof(HitRoot)));
    if (mHitRoot == nullptr) return 0;
    mHitRoot->NextId = 1;
  }
  const UINT32 id = mHitRoot->NextId;
  if (id >= kIdLimit) return 0;
  HitPage* page = PageFor(id);
  if (page == nullptr) return 0;
  page->Slots[SlotIndex(id)] = Object;
  mHitRoot->NextId = id + 1;
  return id;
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
  FreePool(mHitRoot);
}
