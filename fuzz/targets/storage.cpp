// A foreign disk attached to the host storage drivers, as a plugged-in drive or a volume of
// the platform description: the partition driver reads its GPT (with the backup and CRC
// checks) or MBR, the FAT driver mounts each partition (or the whole disk), and every
// volume is walked, then written to and walked again.
// Input: the disk image, padded with zeros to whole 512-byte blocks.
#include "fuzz/support/fuzz_platform.h"
#include "fuzz/support/volume_walk.h"
#include "platform/host/storage/storage_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  image.resize((size + 511) / 512 * 512, 0);
  static const fuzz::TempFile file("disk.img");
  file.Write(image);

  fuzz::FuzzPlatform platform;
  std::unique_ptr<host::StorageStack> stack = host::InstallStorageStack(*platform);
  host::ImageAttachment attachment;
  attachment.file = file.Path();
  if (stack->AttachImage(attachment) == EFI_SUCCESS) {
    for (EFI_HANDLE volume : fuzz::FileSystemHandles()) fuzz::ExerciseVolume(volume, true);
  }
  stack.reset();
  return 0;
}
