/*
 * Resolves a path that begins with a hard-drive node by searching the block devices for a
 * partition whose own path ends in an identical node; other paths are handed to
 * DuplicateDevicePath.
 */
#include "os_recovery/boot/short_form_path.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/protocol/block_io.h"

EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormPath(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  if (Path == nullptr || DevicePathType(Path) != MEDIA_DEVICE_PATH || DevicePathSubType(Path) != MEDIA_HARDDRIVE_DP)
    return DuplicateDevicePath(Path);
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, &handles)))
    return nullptr;
  PoolPtr<EFI_HANDLE> owned(handles);
  // The whole node is compared, header included, so a difference in any partition field rules the
  // candidate out.
  const UINTN nodeSize = DevicePathNodeLength(Path);
  for (UINTN i = 0; i < count; ++i) {
    const EFI_DEVICE_PATH_PROTOCOL* candidate = DevicePathFromHandle(handles[i]);
    const EFI_DEVICE_PATH_PROTOCOL* node = FindDevicePathNode(candidate, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
    // The partition itself: its path ends with the matching node.
    if (node == nullptr || DevicePathNodeLength(node) != nodeSize || CompareMem(node, Path, nodeSize) != 0 ||
        !IsDevicePathEnd(NextDevicePathNode(node)))
      continue;
    // The first match wins: HD(1)/File on a partition at Pci/Sata/HD(1) becomes
    // Pci/Sata/HD(1)/File.
    return AppendDevicePath(candidate, NextDevicePathNode(Path));
  }
  return nullptr;
}
