// The recovery driver's partition-table and FAT32 writers on a disk that already holds
// something: the disk is opened as the recovery code opens its RAM disk, the "os_boot"
// partition is added to whatever table the disk has (refused unless it is a table of
// ours), found, formatted and the new volume walked and written.
// Input: two bytes giving the disk size (64 + n * 2 blocks of 512 bytes), then the bytes of
// the disk's first blocks; the last 16 KiB of input (when the input is longer than that)
// are the disk's last blocks, where the backup GPT lives.
#include <filesystem>
#include <fstream>

#include "fuzz/support/fuzz_platform.h"
#include "fuzz/support/volume_walk.h"
#include "os_recovery/disk/block_device.h"
#include "os_recovery/disk/fat32_format.h"
#include "os_recovery/disk/gpt.h"
#include "os_recovery/disk/recovery_disk_layout.h"
#include "platform/host/storage/storage_stack.h"

namespace {

constexpr size_t kBlock = 512;
constexpr size_t kTail = 34 * 512;  // a backup header and its 32 blocks of entries, and one block more

void WriteDisk(const std::filesystem::path& file, UINT64 blocks, const std::vector<uint8_t>& head,
               const std::vector<uint8_t>& tail) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (!tail.empty()) {
      out.seekp(static_cast<std::streamoff>(blocks * kBlock - tail.size()));
      out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
  }
  std::filesystem::resize_file(file, blocks * kBlock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fuzz::InputReader input(data, size);
  const UINT64 blocks = 64 + UINT64{input.U16()} * 2;  // up to 131,134 blocks: FAT32 fits from 66,601
  std::vector<uint8_t> head = input.Rest();
  std::vector<uint8_t> tail;
  if (head.size() > kTail) {
    tail.assign(head.end() - kTail, head.end());
    head.resize(head.size() - kTail);
  }
  if (head.size() + tail.size() > blocks * kBlock) return 0;
  static const fuzz::TempFile file("recovery-disk.img");
  WriteDisk(file.Path(), blocks, head, tail);

  fuzz::FuzzPlatform platform;
  std::unique_ptr<host::StorageStack> stack = host::InstallStorageStack(*platform);
  host::ImageAttachment attachment;
  attachment.file = file.Path();
  EFI_HANDLE diskHandle = nullptr;
  RECOVERY_BLOCK_DEVICE disk = {};
  if (stack->AttachImage(attachment, &diskHandle) == EFI_SUCCESS &&
      !EFI_ERROR(OpenRecoveryBlockDevice(diskHandle, &disk)) && !EFI_ERROR(AddRecoveryPartition(disk))) {
    EFI_HANDLE partition = nullptr;
    if (!EFI_ERROR(FindPartitionHandle(disk, RECOVERY_PARTITION_GUID, &partition)) &&
        !EFI_ERROR(FormatFat32Partition(partition))) {
      for (EFI_HANDLE volume : fuzz::FileSystemHandles()) fuzz::ExerciseVolume(volume, true);
    }
  }
  stack.reset();
  return 0;
}
