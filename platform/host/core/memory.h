// Pool and page memory handed out through the boot services. Every live allocation is
// tracked, so tests can check that nothing leaked and can make a chosen allocation fail.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "uefi/memory_type_information.h"
#include "uefi/uefi.h"

namespace host {

class MemoryManager {
 public:
  MemoryManager() = default;
  ~MemoryManager();  // releases whatever is still allocated
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  EFI_STATUS AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer);
  EFI_STATUS FreePool(VOID* buffer);
  EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE allocateType, EFI_MEMORY_TYPE type, UINTN pages,
                           EFI_PHYSICAL_ADDRESS* memory);
  EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
  EFI_STATUS GetMemoryMap(UINTN* mapSize, EFI_MEMORY_DESCRIPTOR* map, UINTN* mapKey, UINTN* descriptorSize,
                          UINT32* descriptorVersion) const;
  UINTN MapKey() const { return mapKey_; }

  size_t OutstandingPool() const { return pool_.size(); }
  size_t OutstandingPages() const { return pages_.size(); }
  // Pool and page allocations asked for so far (failed ones included): where a sweep of
  // injected failures ends.
  size_t AllocationsAsked() const { return asked_; }
  // FreePool and FreePages calls that named no live allocation (a double free, a stray pointer).
  size_t BadFrees() const { return badFrees_; }
  // nullopt: no injected failure; n: the (n+1)-th allocation from now fails, once.
  void FailAllocationAfter(std::optional<size_t> n) { failAfter_ = n; }
  // Keeps `table` (ended by Type EfiMaxMemoryType) at the most pages each listed type has
  // held at once since (pool counted in whole pages); NULL stops it.
  void TrackUsage(EFI_MEMORY_TYPE_INFORMATION* table);

 private:
  struct Block {
    UINTN size;  // bytes for pool, pages for page allocations
    EFI_MEMORY_TYPE type;
  };
  bool InjectedFailure();
  void NoteUsage(EFI_MEMORY_TYPE type);
  std::vector<EFI_MEMORY_DESCRIPTOR> BuildMap() const;

  std::map<const VOID*, Block> pool_;
  std::map<EFI_PHYSICAL_ADDRESS, Block> pages_;
  std::optional<size_t> failAfter_;
  size_t asked_ = 0;
  size_t badFrees_ = 0;
  UINTN mapKey_ = 1;
  EFI_MEMORY_TYPE_INFORMATION* usage_ = nullptr;
  UINT64 livePages_[EfiMaxMemoryType] = {};  // per type: pages, and pool bytes, held now
  UINT64 livePoolBytes_[EfiMaxMemoryType] = {};
};

bool IsAllocatableMemoryType(EFI_MEMORY_TYPE type);

}  // namespace host
