// A block device model: EFI_BLOCK_IO_PROTOCOL and EFI_DISK_IO_PROTOCOL over a byte store
// (memory, an image file, or a range of a parent device), with the checks firmware makes.
#pragma once
#include <cstdint>
#include <memory>

#include "uefi/protocol/block_io.h"
#include "uefi/protocol/disk_io.h"
#include "uefi/uefi.h"

namespace host {

// Bytes behind a block device. Offsets and sizes are checked against the media before
// they get here.
class ByteStore {
 public:
  virtual ~ByteStore() = default;
  virtual EFI_STATUS Read(uint64_t offset, size_t size, void* buffer) = 0;
  virtual EFI_STATUS Write(uint64_t offset, size_t size, const void* buffer) = 0;
  virtual EFI_STATUS Flush() { return EFI_SUCCESS; }
};

class MemoryStore : public ByteStore {
 public:
  MemoryStore(uint8_t* base, uint64_t size) : base_(base), size_(size) {}
  EFI_STATUS Read(uint64_t offset, size_t size, void* buffer) override;
  EFI_STATUS Write(uint64_t offset, size_t size, const void* buffer) override;
  uint8_t* Base() const { return base_; }
  uint64_t Size() const { return size_; }

 private:
  uint8_t* base_;
  uint64_t size_;
};

class BlockDevice {
 public:
  BlockDevice(std::unique_ptr<ByteStore> store, const EFI_BLOCK_IO_MEDIA& media);
  BlockDevice(const BlockDevice&) = delete;
  BlockDevice& operator=(const BlockDevice&) = delete;

  EFI_BLOCK_IO_PROTOCOL* BlockIo() { return &blockIo_.protocol; }
  EFI_DISK_IO_PROTOCOL* DiskIo() { return &diskIo_.protocol; }
  EFI_BLOCK_IO_MEDIA& Media() { return media_; }
  ByteStore& Store() { return *store_; }
  uint64_t ByteSize() const { return (media_.LastBlock + 1) * media_.BlockSize; }

  // A media change: a new media id, so callers holding the old one get EFI_MEDIA_CHANGED.
  void ChangeMedia() { ++media_.MediaId; }
  // How fast the device moves bytes: each transfer advances the platform clock by the time
  // its bytes take. 0 (memory, a range of a parent that keeps its own time) takes none.
  void SetTransferRate(UINT64 bytesPerSecond) { bytesPerSecond_ = bytesPerSecond; }

 private:
  struct BlockIoSlot {
    EFI_BLOCK_IO_PROTOCOL protocol;
    BlockDevice* owner;
  };
  struct DiskIoSlot {
    EFI_DISK_IO_PROTOCOL protocol;
    BlockDevice* owner;
  };
  static BlockDevice& From(EFI_BLOCK_IO_PROTOCOL* self) { return *reinterpret_cast<BlockIoSlot*>(self)->owner; }
  static BlockDevice& From(EFI_DISK_IO_PROTOCOL* self) { return *reinterpret_cast<DiskIoSlot*>(self)->owner; }

  EFI_STATUS CheckBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, const VOID* buffer) const;
  EFI_STATUS CheckBytes(UINT32 mediaId, UINT64 offset, UINTN size, const VOID* buffer) const;
  EFI_STATUS Transferred(EFI_STATUS status, UINTN bytes);

  static EFI_STATUS EFIAPI Reset(EFI_BLOCK_IO_PROTOCOL* self, BOOLEAN extendedVerification);
  static EFI_STATUS EFIAPI ReadBlocks(EFI_BLOCK_IO_PROTOCOL* self, UINT32 mediaId, EFI_LBA lba, UINTN size, VOID* buffer);
  static EFI_STATUS EFIAPI WriteBlocks(EFI_BLOCK_IO_PROTOCOL* self, UINT32 mediaId, EFI_LBA lba, UINTN size,
                                       VOID* buffer);
  static EFI_STATUS EFIAPI FlushBlocks(EFI_BLOCK_IO_PROTOCOL* self);
  static EFI_STATUS EFIAPI ReadDisk(EFI_DISK_IO_PROTOCOL* self, UINT32 mediaId, UINT64 offset, UINTN size,
                                    VOID* buffer);
  static EFI_STATUS EFIAPI WriteDisk(EFI_DISK_IO_PROTOCOL* self, UINT32 mediaId, UINT64 offset, UINTN size,
                                     VOID* buffer);

  std::unique_ptr<ByteStore> store_;
  EFI_BLOCK_IO_MEDIA media_;
  BlockIoSlot blockIo_;
  DiskIoSlot diskIo_;
  UINT64 bytesPerSecond_ = 0;
  unsigned __int128 pendingTime_ = 0;  // bytes x 100 ns units not yet taken from the clock
};

// Media of a fixed, present, non-removable device of `bytes` bytes (rounded down to blocks).
EFI_BLOCK_IO_MEDIA FixedMedia(uint64_t bytes, UINT32 blockSize, bool readOnly, bool logicalPartition);

}  // namespace host
