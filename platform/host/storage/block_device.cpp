#include "platform/host/storage/block_device.h"

#include <cstring>

#include "platform/host/platform.h"

namespace host {

EFI_STATUS MemoryStore::Read(uint64_t offset, size_t size, void* buffer) {
  // Testing offset first keeps size_ - offset from wrapping, and subtracting avoids an offset +
  // size sum that could overflow.
  if (offset > size_ || size > size_ - offset) return EFI_DEVICE_ERROR;
  std::memcpy(buffer, base_ + offset, size);
  return EFI_SUCCESS;
}

EFI_STATUS MemoryStore::Write(uint64_t offset, size_t size, const void* buffer) {
  if (offset > size_ || size > size_ - offset) return EFI_DEVICE_ERROR;
  std::memcpy(base_ + offset, buffer, size);
  return EFI_SUCCESS;
}

EFI_BLOCK_IO_MEDIA FixedMedia(uint64_t bytes, UINT32 blockSize, bool readOnly, bool logicalPartition) {
  EFI_BLOCK_IO_MEDIA media{};
  media.MediaId = 1;
  media.MediaPresent = TRUE;
  media.LogicalPartition = logicalPartition;
  media.ReadOnly = readOnly;
  media.BlockSize = blockSize;
  media.IoAlign = 1;
  // Partial blocks are dropped: 1,000,000 bytes in 512-byte blocks give 1953 blocks, so LastBlock
  // is 1952. `bytes` must cover at least one block, or the subtraction wraps.
  media.LastBlock = bytes / blockSize - 1;
  media.LogicalBlocksPerPhysicalBlock = 1;
  return media;
}

BlockDevice::BlockDevice(std::unique_ptr<ByteStore> store, const EFI_BLOCK_IO_MEDIA& media)
    : store_(std::move(store)), media_(media) {
  // The table points at this object's own media_, and owner is `this`, so the object must stay at
  // one address while the protocols are in use.
  blockIo_.protocol = {EFI_BLOCK_IO_PROTOCOL_REVISION3, &media_, Reset, ReadBlocks, WriteBlocks, FlushBlocks};
  blockIo_.owner = this;
  diskIo_.protocol = {EFI_DISK_IO_PROTOCOL_REVISION, ReadDisk, WriteDisk};
  diskIo_.owner = this;
}

EFI_STATUS BlockDevice::CheckBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, const VOID* buffer) const {
  if (!media_.MediaPresent) return EFI_NO_MEDIA;
  if (mediaId != media_.MediaId) return EFI_MEDIA_CHANGED;
  if (!buffer) return EFI_INVALID_PARAMETER;
  if (size % media_.BlockSize) return EFI_BAD_BUFFER_SIZE;
  const uint64_t blocks = size / media_.BlockSize;
  // With LastBlock 99 and lba 98, two blocks fit and three are refused. The first test keeps the
  // subtraction from wrapping.
  if (lba > media_.LastBlock || blocks > media_.LastBlock - lba + 1) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS BlockDevice::CheckBytes(UINT32 mediaId, UINT64 offset, UINTN size, const VOID* buffer) const {
  if (!media_.MediaPresent) return EFI_NO_MEDIA;
  if (mediaId != media_.MediaId) return EFI_MEDIA_CHANGED;
  // A null buffer is accepted for an empty request, unlike in CheckBlocks, and an empty request
  // may sit exactly at the end of the media.
  if (!buffer && size) return EFI_INVALID_PARAMETER;
  const uint64_t total = ByteSize();
  if (offset > total || size > total - offset) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

// A transfer is work for the firmware: a copy that looks for a key between files is busy.
// A device with a transfer rate also takes the virtual time its bytes need, so timers and
// frame dumps run while a long copy goes on, as they would on the machine.
EFI_STATUS BlockDevice::Transferred(EFI_STATUS status, UINTN bytes) {
  if (EFI_ERROR(status) || !Platform::Exists()) return status;
  Platform& platform = Platform::Current();
  platform.NoteWorkDone();
  if (bytesPerSecond_ != 0) {
    pendingTime_ += static_cast<unsigned __int128>(bytes) * 10'000'000;  // 100 ns units
    const UINT64 ticks = static_cast<UINT64>(pendingTime_ / bytesPerSecond_);
    pendingTime_ %= bytesPerSecond_;
    if (ticks != 0) platform.AdvanceTime(ticks);
  }
  return status;
}

EFI_STATUS EFIAPI BlockDevice::Reset(EFI_BLOCK_IO_PROTOCOL*, BOOLEAN) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI BlockDevice::ReadBlocks(EFI_BLOCK_IO_PROTOCOL* self, UINT32 mediaId, EFI_LBA lba, UINTN size,
                                          VOID* buffer) {
  BlockDevice& d = From(self);
  EFI_STATUS status = d.CheckBlocks(mediaId, lba, size, buffer);
  if (EFI_ERROR(status) || size == 0) return status;
  return d.Transferred(d.store_->Read(lba * d.media_.BlockSize, size, buffer), size);
}

EFI_STATUS EFIAPI BlockDevice::WriteBlocks(EFI_BLOCK_IO_PROTOCOL* self, UINT32 mediaId, EFI_LBA lba, UINTN size,
                                           VOID* buffer) {
  BlockDevice& d = From(self);
  if (d.media_.MediaPresent && d.media_.ReadOnly) return EFI_WRITE_PROTECTED;
  EFI_STATUS status = d.CheckBlocks(mediaId, lba, size, buffer);
  if (EFI_ERROR(status) || size == 0) return status;
  return d.Transferred(d.store_->Write(lba * d.media_.BlockSize, size, buffer), size);
}

EFI_STATUS EFIAPI BlockDevice::FlushBlocks(EFI_BLOCK_IO_PROTOCOL* self) {
  BlockDevice& d = From(self);
  if (!d.media_.MediaPresent) return EFI_NO_MEDIA;
  return d.store_->Flush();
}

EFI_STATUS EFIAPI BlockDevice::ReadDisk(EFI_DISK_IO_PROTOCOL* self, UINT32 mediaId, UINT64 offset, UINTN size,
                                        VOID* buffer) {
  BlockDevice& d = From(self);
  EFI_STATUS status = d.CheckBytes(mediaId, offset, size, buffer);
  if (EFI_ERROR(status) || size == 0) return status;
  return d.Transferred(d.store_->Read(offset, size, buffer), size);
}

EFI_STATUS EFIAPI BlockDevice::WriteDisk(EFI_DISK_IO_PROTOCOL* self, UINT32 mediaId, UINT64 offset, UINTN size,
                                         VOID* buffer) {
  BlockDevice& d = From(self);
  if (d.media_.MediaPresent && d.media_.ReadOnly) return EFI_WRITE_PROTECTED;
  EFI_STATUS status = d.CheckBytes(mediaId, offset, size, buffer);
  if (EFI_ERROR(status) || size == 0) return status;
  return d.Transferred(d.store_->Write(offset, size, buffer), size);
}

}  // namespace host
