#include "os_recovery/boot/short_form_path.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/protocol/block_io.h"

namespace {

// One partition path of the cache: its nodes without the end node.
struct CACHED_PATH {
  const UINT8* Start;
  UINTN Size;
};
constexpr UINTN kMaxCachedPaths = 32;  // read at most this many; a cache written elsewhere may hold more

// Splits the cache into its instances; a malformed node ends the list there.
UINTN SplitCache(const UINT8* Cache, UINTN Size, CACHED_PATH* Paths) {
  UINTN count = 0;
  UINTN at = 0, start = 0;
  while (at + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= Size && count < kMaxCachedPaths) {
    const UINTN length = DevicePathNodeLength(Cache + at);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || at + length > Size) break;
    if (DevicePathType(Cache + at) == END_DEVICE_PATH_TYPE) {
      if (at > start) Paths[count++] = {Cache + start, at - start};
      if (DevicePathSubType(Cache + at) == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
      start = at + length;
    }
    at += length;
  }
  return count;
}

// The hard-drive node that ends a cached partition path, or NULL.
const UINT8* LastNode(const CACHED_PATH& Path) {
  const UINT8* last = nullptr;
  for (UINTN at = 0; at < Path.Size; at += DevicePathNodeLength(Path.Start + at)) last = Path.Start + at;
  return last;
}

BOOLEAN EndsWithNode(const CACHED_PATH& Path, const EFI_DEVICE_PATH_PROTOCOL* Node) {
  const UINT8* last = LastNode(Path);
  const UINTN size = DevicePathNodeLength(Node);
  return last != nullptr && DevicePathType(last) == MEDIA_DEVICE_PATH &&
         DevicePathSubType(last) == MEDIA_HARDDRIVE_DP && DevicePathNodeLength(last) == size &&
         CompareMem(last, Node, size) == 0;
}

BOOLEAN SamePath(const CACHED_PATH& Path, const EFI_DEVICE_PATH_PROTOCOL* Full) {
  const UINTN size = GetDevicePathSize(Full) - sizeof(EFI_DEVICE_PATH_PROTOCOL);
  return size == Path.Size && CompareMem(Path.Start, Full, size) == 0;
}

// The partition path of a block device whose path ends with Node; with Cached, only that one.
const EFI_DEVICE_PATH_PROTOCOL* FindPartition(const EFI_DEVICE_PATH_PROTOCOL* Node, const CACHED_PATH* Cached) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, &handles)))
    return nullptr;
  PoolPtr<EFI_HANDLE> owned(handles);
  const UINTN nodeSize = DevicePathNodeLength(Node);
  for (UINTN i = 0; i < count; ++i) {
    const EFI_DEVICE_PATH_PROTOCOL* candidate = DevicePathFromHandle(handles[i]);
    if (candidate == nullptr) continue;
    if (Cached != nullptr) {
      if (SamePath(*Cached, candidate)) return candidate;
      continue;
    }
    const EFI_DEVICE_PATH_PROTOCOL* node = FindDevicePathNode(candidate, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
    // The partition itself: its path ends with the matching node.
    if (node != nullptr && DevicePathNodeLength(node) == nodeSize && CompareMem(node, Node, nodeSize) == 0 &&
        IsDevicePathEnd(NextDevicePathNode(node)))
      return candidate;
  }
  return nullptr;
}

// Writes the cache with Found first and the other partitions after it, up to the limit.
VOID SaveCache(const EFI_DEVICE_PATH_PROTOCOL* Found, const CACHED_PATH* Paths, UINTN Count) {
  const UINTN foundSize = GetDevicePathSize(Found) - sizeof(EFI_DEVICE_PATH_PROTOCOL);
  UINTN size = foundSize + sizeof(EFI_DEVICE_PATH_PROTOCOL);
  for (UINTN i = 0; i < Count; ++i) size += Paths[i].Size + sizeof(EFI_DEVICE_PATH_PROTOCOL);
  PoolPtr<UINT8> cache(static_cast<UINT8*>(AllocatePool(size)));
  if (!cache) return;
  UINT8* at = cache.Get();
  CopyMem(at, Found, foundSize);
  at += foundSize;
  UINTN kept = 1;
  for (UINTN i = 0; i < Count && kept < PARTITION_PATH_CACHE_LIMIT; ++i) {
    if (SamePath(Paths[i], Found)) continue;
    SetDevicePathEndNode(at);
    reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(at)->SubType = END_INSTANCE_DEVICE_PATH_SUBTYPE;
    at += sizeof(EFI_DEVICE_PATH_PROTOCOL);
    CopyMem(at, Paths[i].Start, Paths[i].Size);
    at += Paths[i].Size;
    ++kept;
  }
  SetDevicePathEndNode(at);
  at += sizeof(EFI_DEVICE_PATH_PROTOCOL);
  // Best effort: without the cache the next boot scans the disks again.
  gRT->SetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID,
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, static_cast<UINTN>(at - cache.Get()),
                   cache.Get());
}

}  // namespace

EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormPath(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  if (Path == nullptr || DevicePathType(Path) != MEDIA_DEVICE_PATH || DevicePathSubType(Path) != MEDIA_HARDDRIVE_DP)
    return DuplicateDevicePath(Path);
  PoolPtr<UINT8> cache;
  UINTN cacheSize = 0;
  if (gRT->GetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID, nullptr, &cacheSize, nullptr) ==
      EFI_BUFFER_TOO_SMALL) {
    cache.Reset(static_cast<UINT8*>(AllocatePool(cacheSize)));
    if (cache && EFI_ERROR(gRT->GetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID, nullptr,
                                            &cacheSize, cache.Get())))
      cacheSize = 0;
  }
  CACHED_PATH paths[kMaxCachedPaths];
  const UINTN count = cache ? SplitCache(cache.Get(), cacheSize, paths) : 0;

  // A remembered partition that is present; it moves to the front when it was not there.
  const EFI_DEVICE_PATH_PROTOCOL* found = nullptr;
  for (UINTN i = 0; i < count && found == nullptr; ++i) {
    if (!EndsWithNode(paths[i], Path)) continue;
    found = FindPartition(Path, &paths[i]);
    if (found != nullptr && i != 0) SaveCache(found, paths, count);
  }
  if (found == nullptr) {
    found = FindPartition(Path, nullptr);
    if (found == nullptr) return nullptr;
    SaveCache(found, paths, count);
  }
  return AppendDevicePath(found, NextDevicePathNode(Path));
}
