// Scenario "recovery_disk": the recovery run's RAM-disk volume, created on the firmware's
// own RAM disk protocol and mounted by its own partition and FAT drivers. A tree written
// through the firmware's file protocol must read back byte-identical after the volume is
// mounted afresh from the disk.
#include "lib/globals.h"
#include "lib/unicode_string.h"
#include "os_recovery/disk/gpt.h"
#include "os_recovery/disk/ram_disk.h"
#include "os_recovery/disk/recovery_disk_layout.h"
#include "tests/firmware/app/file_tree.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/block_io.h"

namespace {

constexpr TREE_FILE kTree[] = {
    {u"\\efi", 0, true},
    {u"\\efi\\boot", 0, true},
    {u"\\efi\\boot\\bootx64.efi", 70001, false},
    {u"\\recovery.mft", 1234, false},
    {u"\\recovery.sig", 256, false},
    {u"\\agent", 0, true},
    {u"\\agent\\empty.txt", 0, false},
    {u"\\agent\\data", 0, true},
    {u"\\agent\\data\\image.wim", 3 * 1024 * 1024 + 17, false},
    {u"\\agent\\data\\deep", 0, true},
    {u"\\agent\\data\\deep\\one.txt", 1, false},
};
constexpr UINTN kTreeCount = sizeof kTree / sizeof kTree[0];

EFI_FILE_PROTOCOL* OpenRoot(EFI_HANDLE Partition) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs))))
    return nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
  return EFI_ERROR(fs->OpenVolume(fs, &root)) ? nullptr : root;
}

// Stops the firmware's drivers on the partition and starts them again, so that the FAT
// driver forgets what it cached and mounts the volume from the disk's contents.
EFI_STATUS Remount(EFI_HANDLE Partition) {
  EFI_STATUS status = gBS->DisconnectController(Partition, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  return gBS->ConnectController(Partition, nullptr, nullptr, TRUE);
}

}  // namespace

void RunRecoveryDiskScenario(CheckList& Check) {
  EFI_HANDLE partition = nullptr;
  EFI_STATUS status = CreateRamDiskVolume(&partition);
  HarnessLog("CreateRamDiskVolume: %r", status);
  if (!Check(!EFI_ERROR(status) && partition != nullptr, "RAM-disk volume is created")) return;

  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  status = gBS->HandleProtocol(partition, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo));
  if (Check(!EFI_ERROR(status), "partition has block I/O"))
    Check(blockIo->Media->LogicalPartition, "firmware's partition driver made the partition");

  EFI_FILE_PROTOCOL* root = OpenRoot(partition);
  if (!Check(root != nullptr, "firmware's FAT driver mounted the partition")) return;
  const bool written = WriteFileTree(root, kTree, kTreeCount, Check);
  root->Close(root);
  if (!written) return;

  status = Remount(partition);
  HarnessLog("remount: %r", status);
  if (!Check(!EFI_ERROR(status), "volume is mounted again")) return;
  root = OpenRoot(partition);
  if (!Check(root != nullptr, "remounted volume opens")) return;
  VerifyFileTree(root, kTree, kTreeCount, Check);
  CHAR16 names[128];
  const bool listed = ListDirectory(root, u"\\agent", names, sizeof names);
  HarnessLog("\\agent: %s", names);
  Check(listed && StrStr(names, u"empty.txt") != nullptr && StrStr(names, u"data") != nullptr &&
            StrLen(names) == StrLen(u"empty.txt,data"),
        "directory lists exactly its entries");
  root->Close(root);
}
