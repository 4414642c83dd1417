#include "platform/host/storage/storage_stack.h"

#include "platform/host/storage/image_file_store.h"
#include "platform/host/storage/sparse_image.h"

namespace host {

StorageStack::StorageStack(Platform& platform)
    : platform_(platform),
      ramDisks_(platform.BootServices()),
      partitions_(platform.BootServices()),
      fat_(platform.BootServices(), platform.RuntimeServices()) {}

StorageStack::~StorageStack() = default;

EFI_STATUS StorageStack::Install() {
  // Stops at the first failure and returns that status.
  EFI_STATUS status = ramDisks_.Install();
  if (!EFI_ERROR(status)) status = partitions_.Install();
  if (!EFI_ERROR(status)) status = fat_.Install();
  return status;
}

EFI_STATUS StorageStack::AttachImage(const ImageAttachment& attachment, EFI_HANDLE* handle) {
  if (attachment.blockSize < 512 || (attachment.blockSize & (attachment.blockSize - 1))) return EFI_INVALID_PARAMETER;
  uint64_t size = 0;
  auto store = ImageFileStore::Open(attachment.file, attachment.readOnly, &size);
  if (!store) return EFI_NOT_FOUND;
  if (size == 0 || size % attachment.blockSize) return EFI_INVALID_PARAMETER;

  auto image = std::make_unique<AttachedImage>();
  ACPI_HID_DEVICE_PATH root = PciRootNode();
  image->path = AppendDeviceNode(nullptr, root);
  image->path = AppendDeviceNode(AsDevicePath(image->path), PciNode(attachment.pciDevice, attachment.pciFunction));
  for (auto [port, interface] : attachment.usbNodes)
    image->path = AppendDeviceNode(AsDevicePath(image->path), UsbNode(port, interface));
  const bool logicalPartition = attachment.partition.has_value();
  if (logicalPartition) {
    const PartitionNodeFields& p = *attachment.partition;
    UINT8 signature[16];
    std::copy(p.signature.begin(), p.signature.end(), signature);
    image->path = AppendDeviceNode(AsDevicePath(image->path),
                                   HardDriveNode(p.number, p.startLba, size / attachment.blockSize, p.format,
                                                 p.signatureType, signature));
  }
  EFI_BLOCK_IO_MEDIA media = FixedMedia(size, attachment.blockSize, attachment.readOnly, logicalPartition);
  media.RemovableMedia = attachment.removable;
  image->device = std::make_unique<BlockDevice>(std::move(store), media);
  image->device->SetTransferRate(attachment.bytesPerSecond);

  EFI_BOOT_SERVICES* bs = platform_.BootServices();
  EFI_STATUS status = bs->InstallProtocolInterface(&image->handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                   AsDevicePath(image->path));
  if (!EFI_ERROR(status))
    status = bs->InstallProtocolInterface(&image->handle, &EFI_BLOCK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          image->device->BlockIo());
  if (!EFI_ERROR(status))
    status = bs->InstallProtocolInterface(&image->handle, &EFI_DISK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          image->device->DiskIo());
  if (EFI_ERROR(status)) return status;
  bs->ConnectController(image->handle, nullptr, nullptr, TRUE);
  if (handle) *handle = image->handle;
  images_.push_back(std::move(image));
  return EFI_SUCCESS;
}

EFI_STATUS StorageStack::SaveRamDisk(const std::filesystem::path& file) {
  if (ramDisks_.Disks().empty()) return EFI_NOT_FOUND;
  // The last element is the newest RAM disk still registered, since Register appends and
  // Unregister erases.
  return SaveSparseImage(*ramDisks_.Disks().back()->device, file);
}

std::unique_ptr<StorageStack> InstallStorageStack(Platform& platform) {
  auto stack = std::make_unique<StorageStack>(platform);
  if (EFI_ERROR(stack->Install())) return nullptr;
  return stack;
}

}  // namespace host
