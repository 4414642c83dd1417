#include "platform/host/core/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

constexpr UINT8 kFreshPoolPattern = 0xAF;           // makes reads of uninitialised pool visible
constexpr UINTN kPatternFillLimit = 1024 * 1024;     // large buffers are left as the host gives them
constexpr UINT32 kMemoryDescriptorVersion = 1;

// The fixed part of the memory map: what a small PC with 2 GiB below 4 GiB reports.
struct FixedRegion {
  EFI_MEMORY_TYPE type;
  EFI_PHYSICAL_ADDRESS start;
  UINT64 pages;
  UINT64 attribute;
};
// Up to 2 GiB the regions join without gaps: 0x9F pages end at 0x9F000, 0x61 more at 0x100000, and
// 0x7FF00 more at 0x80000000.
constexpr FixedRegion kFixedRegions[] = {
    {EfiConventionalMemory, 0x0, 0x9F, EFI_MEMORY_WB},
    {EfiReservedMemoryType, 0x9F000, 0x61, EFI_MEMORY_UC},
    {EfiConventionalMemory, 0x100000, 0x7FF00, EFI_MEMORY_WB},
    {EfiACPIReclaimMemory, 0x80000000, 0x10, EFI_MEMORY_WB},
    {EfiACPIMemoryNVS, 0x80010000, 0x10, EFI_MEMORY_WB},
    {EfiMemoryMappedIO, 0xFEC00000, 0x1, EFI_MEMORY_UC | EFI_MEMORY_RUNTIME},
    {EfiMemoryMappedIO, 0xFEE00000, 0x1, EFI_MEMORY_UC | EFI_MEMORY_RUNTIME},
};

}  // namespace

bool IsAllocatableMemoryType(EFI_MEMORY_TYPE type) {
  UINT32 t = type;
  if (t >= 0x70000000u) return true;  // OEM and OS-loader ranges
  // Values from EfiMaxMemoryType up to 0x6FFFFFFF belong to no usable range.
  if (t >= EfiMaxMemoryType) return false;
  return t != EfiConventionalMemory && t != EfiPersistentMemory && t != EfiUnacceptedMemoryType;
}

MemoryManager::~MemoryManager() {
  for (auto& [buffer, block] : pool_) std::free(const_cast<VOID*>(buffer));
  for (auto& [address, block] : pages_) munmap(reinterpret_cast<void*>(address), EFI_PAGES_TO_SIZE(block.size));
}

bool MemoryManager::InjectedFailure() {
  ++asked_;
  if (!failAfter_) return false;
  if (*failAfter_ == 0) {
    failAfter_.reset();
    return true;
  }
  --*failAfter_;
  return false;
}

EFI_STATUS MemoryManager::AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer) {
  if (!buffer || !IsAllocatableMemoryType(type)) return EFI_INVALID_PARAMETER;
  if (InjectedFailure()) return EFI_OUT_OF_RESOURCES;
  VOID* p = std::malloc(size ? size : 1);
  if (!p) return EFI_OUT_OF_RESOURCES;
  std::memset(p, kFreshPoolPattern, std::min(size, kPatternFillLimit));
  pool_[p] = {size, type};
  *buffer = p;
  if (type < EfiMaxMemoryType) livePoolBytes_[type] += size;
  NoteUsage(type);
  return EFI_SUCCESS;
}

EFI_STATUS MemoryManager::FreePool(VOID* buffer) {
  auto it = pool_.find(buffer);
  if (it == pool_.end()) {
    if (buffer) ++badFrees_;
    return EFI_INVALID_PARAMETER;
  }
  std::free(buffer);
  if (it->second.type < EfiMaxMemoryType) livePoolBytes_[it->second.type] -= it->second.size;
  pool_.erase(it);
  return EFI_SUCCESS;
}

constexpr size_t kHugePageBytes = 2u << 20;

EFI_STATUS MemoryManager::AllocatePages(EFI_ALLOCATE_TYPE allocateType, EFI_MEMORY_TYPE type, UINTN pages,
                                        EFI_PHYSICAL_ADDRESS* memory) {
  if (!memory || allocateType >= MaxAllocateType || !IsAllocatableMemoryType(type)) return EFI_INVALID_PARAMETER;
  if (pages == 0 || pages > (SIZE_MAX >> EFI_PAGE_SHIFT)) return EFI_INVALID_PARAMETER;
  if (allocateType == AllocateAddress && (*memory & (EFI_PAGE_SIZE - 1))) return EFI_INVALID_PARAMETER;
  if (InjectedFailure()) return EFI_OUT_OF_RESOURCES;

  const size_t bytes = EFI_PAGES_TO_SIZE(pages);
  void* hint = nullptr;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (allocateType == AllocateAddress) {
    hint = reinterpret_cast<void*>(*memory);
    flags |= MAP_FIXED_NOREPLACE;
  } else if (allocateType == AllocateMaxAddress && *memory < 0x80000000ull) {
    flags |= MAP_32BIT;  // the host can only promise the low 2 GiB
  }
  void* p = mmap(hint, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (p == MAP_FAILED) return allocateType == AllocateAnyPages ? EFI_OUT_OF_RESOURCES : EFI_NOT_FOUND;
  // Firmware memory is mapped before the firmware runs; on the host each first touch is a page
  // fault. Large allocations (a RAM disk the driver zero-fills) take them in 2 MiB steps.
  if (bytes >= kHugePageBytes) madvise(p, bytes, MADV_HUGEPAGE);
  auto address = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p);
  bool outOfRange = (allocateType == AllocateAddress && address != *memory) ||
                    (allocateType == AllocateMaxAddress && address + bytes - 1 > *memory);
  if (outOfRange) {
    munmap(p, bytes);
    return EFI_NOT_FOUND;
  }
  pages_[address] = {pages, type};
  ++mapKey_;
  *memory = address;
  if (type < EfiMaxMemoryType) livePages_[type] += pages;
  NoteUsage(type);
  return EFI_SUCCESS;
}

EFI_STATUS MemoryManager::FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  auto it = pages_.find(memory);
  if (it == pages_.end() || it->second.size != pages) {
    ++badFrees_;
    return it == pages_.end() ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
  }
  munmap(reinterpret_cast<void*>(memory), EFI_PAGES_TO_SIZE(pages));
  if (it->second.type < EfiMaxMemoryType) livePages_[it->second.type] -= pages;
  pages_.erase(it);
  ++mapKey_;
  return EFI_SUCCESS;
}

void MemoryManager::TrackUsage(EFI_MEMORY_TYPE_INFORMATION* table) {
  usage_ = table;
  if (table == nullptr) return;
  for (EFI_MEMORY_TYPE_INFORMATION* entry = table; entry->Type < EfiMaxMemoryType; ++entry)
    NoteUsage(static_cast<EFI_MEMORY_TYPE>(entry->Type));
}

void MemoryManager::NoteUsage(EFI_MEMORY_TYPE type) {
  if (usage_ == nullptr) return;
  EFI_MEMORY_TYPE_INFORMATION* entry = usage_;
  while (entry->Type < EfiMaxMemoryType && entry->Type != static_cast<UINT32>(type)) ++entry;
  if (entry->Type >= EfiMaxMemoryType) return;
  const UINT64 pages = livePages_[type] + EFI_SIZE_TO_PAGES(livePoolBytes_[type]);
  if (pages > entry->NumberOfPages) entry->NumberOfPages = static_cast<UINT32>(std::min<UINT64>(pages, UINT32_MAX));
}

std::vector<EFI_MEMORY_DESCRIPTOR> MemoryManager::BuildMap() const {
  std::vector<EFI_MEMORY_DESCRIPTOR> map;
  for (const auto& r : kFixedRegions) map.push_back({r.type, r.start, 0, r.pages, r.attribute});
  for (const auto& [address, block] : pages_) map.push_back({block.type, address, 0, block.size, EFI_MEMORY_WB});
  std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.PhysicalStart < b.PhysicalStart; });
  return map;
}

EFI_STATUS MemoryManager::GetMemoryMap(UINTN* mapSize, EFI_MEMORY_DESCRIPTOR* map, UINTN* mapKey,
                                       UINTN* descriptorSize, UINT32* descriptorVersion) const {
  if (!mapSize) return EFI_INVALID_PARAMETER;
  auto entries = BuildMap();
  const UINTN needed = entries.size() * sizeof(EFI_MEMORY_DESCRIPTOR);
  // Set before the size check, so a caller told EFI_BUFFER_TOO_SMALL can still work out room for
  // extra entries. With two page allocations the map has 7 + 2 = 9 descriptors.
  if (descriptorSize) *descriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  if (descriptorVersion) *descriptorVersion = kMemoryDescriptorVersion;
  if (*mapSize < needed) {
    *mapSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!map) return EFI_INVALID_PARAMETER;
  std::memcpy(map, entries.data(), needed);
  *mapSize = needed;
  if (mapKey) *mapKey = mapKey_;
  return EFI_SUCCESS;
}

}  // namespace host
