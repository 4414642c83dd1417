/*
 * Splits a whole disk into partitions and publishes each as a child handle with its own device
 * path, block I/O and disk I/O. Supported probes a controller without keeping it; Start opens the
 * disk's block I/O for the driver, scans it and records the children in children_ under the
 * controller. A child's requests pass through a SliceStore, which shifts them to the partition's
 * place on the disk. Stop is called with the children first and then with a count of zero, which
 * releases the disk.
 */
#include "platform/host/storage/partition_driver.h"

#include <algorithm>

#include "platform/host/storage/partition_table.h"

namespace host {
namespace {

// A partition's bytes: a range of its disk, reached through the disk's own disk I/O.
class SliceStore : public ByteStore {
 public:
  // The protocol pointers are borrowed from the disk; Start keeps its block I/O open for the
  // driver while children exist.
  SliceStore(EFI_BLOCK_IO_PROTOCOL* diskBlockIo, EFI_DISK_IO_PROTOCOL* diskIo, UINT64 offset)
      : blockIo_(diskBlockIo), diskIo_(diskIo), offset_(offset) {}
  EFI_STATUS Read(uint64_t offset, size_t size, void* buffer) override {
    // MediaId is fetched anew on each call, so requests carry the disk's current value.
    return diskIo_->ReadDisk(diskIo_, blockIo_->Media->MediaId, offset_ + offset, size, buffer);
  }
  EFI_STATUS Write(uint64_t offset, size_t size, const void* buffer) override {
    return diskIo_->WriteDisk(diskIo_, blockIo_->Media->MediaId, offset_ + offset, size, const_cast<void*>(buffer));
  }
  EFI_STATUS Flush() override { return blockIo_->FlushBlocks(blockIo_); }

 private:
  EFI_BLOCK_IO_PROTOCOL* blockIo_;
  EFI_DISK_IO_PROTOCOL* diskIo_;
  UINT64 offset_;
};

}  // namespace

PartitionDriver::PartitionDriver(EFI_BOOT_SERVICES* bootServices) : BindingDriver(bootServices, 0x20) {}
PartitionDriver::~PartitionDriver() = default;

EFI_STATUS PartitionDriver::Supported(EFI_HANDLE controller) {
  VOID* interface = nullptr;
  if (EFI_ERROR(bs_->OpenProtocol(controller, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface, Handle(), controller,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
      EFI_ERROR(bs_->OpenProtocol(controller, &EFI_DISK_IO_PROTOCOL_GUID, &interface, Handle(), controller,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL)))
    return EFI_UNSUPPORTED;
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  // Opening by driver fails if another driver already holds the disk, and that status is passed
  // on. The open is only a test and is closed again below, since Start repeats it.
  EFI_STATUS status = bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo),
                                        Handle(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) return status;
  // Partitions carry the LogicalPartition flag, so the handles this driver publishes are not
  // searched for partitions again.
  const bool wholeDisk = !blockIo->Media->LogicalPartition && blockIo->Media->MediaPresent;
  bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
  return wholeDisk ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS PartitionDriver::Start(EFI_HANDLE controller) {
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  EFI_DISK_IO_PROTOCOL* diskIo = nullptr;
  EFI_DEVICE_PATH_PROTOCOL* parentPath = nullptr;
  EFI_STATUS status = bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo),
                                        Handle(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) return status;
  bs_->OpenProtocol(controller, &EFI_DISK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&diskIo), Handle(), controller,
                    EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  bs_->OpenProtocol(controller, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID**>(&parentPath), Handle(),
                    controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  const EFI_BLOCK_IO_MEDIA& media = *blockIo->Media;
  auto read = [&](UINT64 offset, size_t size, void* buffer) {
    return diskIo->ReadDisk(diskIo, media.MediaId, offset, size, buffer);
  };
  // Without disk I/O or a device path the scan stays empty, and Start ends through the cleanup for
  // a disk without partitions.
  PartitionScan scan = diskIo && parentPath ? ScanPartitions(media, read) : PartitionScan{};
  // Read-only media keep their damaged header; the children are built from the scan in either
  // case.
  if (scan.primaryHeaderDamaged && !media.ReadOnly) {
    RestorePrimaryGpt(media, scan, [&](UINT64 offset, size_t size, const void* buffer) {
      return diskIo->WriteDisk(diskIo, media.MediaId, offset, size, const_cast<void*>(buffer));
    });
  }

  auto& children = children_[controller];
  for (const PartitionInfo& p : scan.partitions) {
    auto child = std::make_unique<Child>();
    HARDDRIVE_DEVICE_PATH node = HardDriveNode(p.number, p.startLba, p.blocks, p.format, p.signatureType, p.signature);
    child->path = AppendDeviceNode(parentPath, node);
    child->device = std::make_unique<BlockDevice>(
        std::make_unique<SliceStore>(blockIo, diskIo, p.startLba * media.BlockSize),
        FixedMedia(p.blocks * media.BlockSize, media.BlockSize, media.ReadOnly, true));
    // A partition on a removable disk must report itself as removable too.
    child->device->Media().RemovableMedia = media.RemovableMedia;
    // The device path goes in first because it detects duplicates: on failure the child is dropped
    // before its other interfaces are installed. A null handle makes the first install create the
    // handle, which the later ones then extend.
    if (EFI_ERROR(bs_->InstallProtocolInterface(&child->handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                AsDevicePath(child->path))))
      continue;  // a partition with the same path already has a handle
    bs_->InstallProtocolInterface(&child->handle, &EFI_BLOCK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                  child->device->BlockIo());
    bs_->InstallProtocolInterface(&child->handle, &EFI_DISK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                  child->device->DiskIo());
    VOID* unused = nullptr;
    // Records the new handle as a child of the disk, so that disconnecting the disk can find it
    // and pass it to Stop.
    bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, &unused, Handle(), child->handle,
                      EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    // The installed interfaces point into the Child object. Moving the unique_ptr leaves that
    // object where it is, even when the vector grows.
    children.push_back(std::move(child));
  }
  if (children.empty()) {
    // The empty entry made by children_[controller] is removed and the disk released, or no other
    // driver could open it by driver.
    children_.erase(controller);
    bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
    return EFI_NOT_FOUND;  // no partitions: leave the disk to a file system on the whole device
  }
  return EFI_SUCCESS;
}

EFI_STATUS PartitionDriver::StopChild(EFI_HANDLE controller, EFI_HANDLE childHandle) {
  auto& children = children_[controller];
  auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c->handle == childHandle; });
  if (it == children.end()) return EFI_INVALID_PARAMETER;
  Child& child = **it;
  // The child's own hold on the disk is closed first; if block I/O then cannot be uninstalled
  // because it is still in use, the hold is taken again and the child stays fully published.
  bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), child.handle);
  EFI_STATUS status = bs_->UninstallProtocolInterface(child.handle, &EFI_BLOCK_IO_PROTOCOL_GUID, child.device->BlockIo());
  if (EFI_ERROR(status)) {
    VOID* unused = nullptr;
    bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, &unused, Handle(), child.handle,
                      EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    return status;
  }
  bs_->UninstallProtocolInterface(child.handle, &EFI_DISK_IO_PROTOCOL_GUID, child.device->DiskIo());
  bs_->UninstallProtocolInterface(child.handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, AsDevicePath(child.path));
  // Destroys the device and path, so it must follow the removal of the interfaces that point to
  // them.
  children.erase(it);
  return EFI_SUCCESS;
}

EFI_STATUS PartitionDriver::Stop(EFI_HANDLE controller, UINTN childCount, EFI_HANDLE* children) {
  if (childCount == 0) {
    // Expects the children to have been stopped before, because erasing the entry destroys any
    // Child still in it.
    children_.erase(controller);
    return bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
  }
  bool failed = false;
  // A failure does not end the loop: the remaining children are still stopped, and the caller gets
  // one EFI_DEVICE_ERROR whatever the cause.
  for (UINTN i = 0; i < childCount; ++i)
    if (EFI_ERROR(StopChild(controller, children[i]))) failed = true;
  return failed ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

}  // namespace host
