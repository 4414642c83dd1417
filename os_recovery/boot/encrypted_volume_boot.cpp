#include "os_recovery/boot/encrypted_volume_boot.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "os_recovery/boot/short_form_path.h"
#include "os_recovery/run/triggers.h"
#include "uefi/protocol/block_io.h"
#include "uefi/protocol/pci_io.h"
#include "uefi/protocol/pcd.h"
#include "velk/platform_variables.h"
#include "velk/setup_ui_mode.h"

namespace {

constexpr UINT8 kVolumeSignature[] = {'-', 'F', 'V', 'E', '-', 'F', 'S', '-'};
constexpr UINTN kSignatureOffset = 3;
// Four entries of 16 bytes from 446 end at 510, inside the 512 bytes that BootsOntoEncryptedDisk
// demands of a block.
constexpr UINTN kMbrEntriesOffset = 446;
constexpr UINTN kMbrEntrySize = 16;
constexpr UINTN kMbrEntryStartOffset = 8;
constexpr UINTN kMbrEntries = 4;
constexpr UINTN kFactoryTouchModeByte = 19;     // "FactoryConfigFlags"
constexpr UINTN kTouchModePcd = 542;            // the factory touch mode applies to such boots
constexpr UINTN kUsbConnectedPcd = 454;         // USB host controllers were connected this boot
constexpr UINT8 kPciClassSerialBus = 0x0C;
constexpr UINT8 kPciSubClassUsb = 0x03;
constexpr UINT32 kPciClassCodeOffset = 9;       // programming interface, sub-class, base class

PCD_PROTOCOL* Pcds() {
  PCD_PROTOCOL* pcd = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(&PCD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&pcd))) ? nullptr : pcd;
}

BOOLEAN PcdBool(UINTN Token) {
  PCD_PROTOCOL* pcd = Pcds();
  return pcd != nullptr && pcd->GetBool(Token);
}

// The block I/O of the whole disk the path leads to: the device before its partition node.
EFI_BLOCK_IO_PROTOCOL* DiskOf(const EFI_DEVICE_PATH_PROTOCOL* FilePath) {
  // The expanded path is a private copy, so it can be cut short below without changing the option.
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(ExpandShortFormPath(FilePath));
  if (!path) return nullptr;
  // Ending the path at the partition node makes the lookup find the disk. With the node left in,
  // it could find the partition, whose block 0 is not the disk's first sector.
  if (EFI_DEVICE_PATH_PROTOCOL* partition = FindDevicePathNode(path.Get(), MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP))
    SetDevicePathEndNode(partition);
  EFI_DEVICE_PATH_PROTOCOL* remaining = path.Get();
  EFI_HANDLE disk = nullptr;
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &disk)) ||
      EFI_ERROR(gBS->HandleProtocol(disk, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo))))
    return nullptr;
  return blockIo;
}

// Buffer must hold one full block of the disk. The range check drops start values that point past
// its end, as an entry holding other data may.
BOOLEAN SectorIsEncryptedVolume(EFI_BLOCK_IO_PROTOCOL* Disk, EFI_LBA Lba, UINT8* Buffer) {
  if (Lba > Disk->Media->LastBlock) return FALSE;
  return !EFI_ERROR(Disk->ReadBlocks(Disk, Disk->Media->MediaId, Lba, Disk->Media->BlockSize, Buffer)) &&
         IsEncryptedVolumeSector(Buffer, Disk->Media->BlockSize);
}

// Connects every USB host controller (recursively); FALSE when any connection fails.
BOOLEAN ConnectUsbHostControllers() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_PCI_IO_PROTOCOL_GUID, nullptr, &count, &handles)))
    return FALSE;
  PoolPtr<EFI_HANDLE> owned(handles);
  BOOLEAN connected = TRUE;
  for (UINTN i = 0; i < count; ++i) {
    EFI_PCI_IO_PROTOCOL* pci = nullptr;
    UINT8 classCode[3] = {};
    // A handle whose class code cannot be read is skipped and does not count as a failed
    // connection.
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_PCI_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&pci))) ||
        EFI_ERROR(pci->Pci.Read(pci, EfiPciIoWidthUint8, kPciClassCodeOffset, 3, classCode)))
      continue;
    // The three bytes arrive as programming interface, sub-class and base class, so the base class
    // is at index 2. The programming interface is not compared, which lets in each kind of USB
    // controller.
    if (classCode[2] != kPciClassSerialBus || classCode[1] != kPciSubClassUsb) continue;
    if (EFI_ERROR(gBS->ConnectController(handles[i], nullptr, nullptr, TRUE))) connected = FALSE;
  }
  return connected;
}

BOOLEAN FactoryTouchModeWanted() {
  PoolPtr<UINT8> flags;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"FactoryConfigFlags", &FACTORY_DATA_GUID, reinterpret_cast<VOID**>(flags.OutParam()),
                             &size)))
    return FALSE;
  // The size test comes first: byte 19 exists only if the variable has at least 20 bytes.
  return size > kFactoryTouchModeByte && flags[kFactoryTouchModeByte] != 0 && PcdBool(kTouchModePcd);
}

}  // namespace

BOOLEAN IsEncryptedVolumeSector(const UINT8* Sector, UINTN Size) {
  // The last field tested covers bytes 32 to 35, hence the minimum of 36.
  if (Sector == nullptr || Size < 36) return FALSE;
  if (CompareMem(Sector + kSignatureOffset, kVolumeSignature, sizeof(kVolumeSignature)) != 0) return FALSE;
  // Byte 21 lies between the tested ranges and may have any value.
  for (UINTN i = 14; i <= 20; ++i)
    if (Sector[i] != 0) return FALSE;
  UINT16 at22;
  UINT32 at32;
  CopyMem(&at22, Sector + 22, sizeof(at22));
  CopyMem(&at32, Sector + 32, sizeof(at32));
  return at22 == 0 && at32 == 0;
}

BOOLEAN BootsOntoEncryptedDisk(const EFI_DEVICE_PATH_PROTOCOL* FilePath) {
  EFI_BLOCK_IO_PROTOCOL* disk = FilePath != nullptr ? DiskOf(FilePath) : nullptr;
  if (disk == nullptr || disk->Media == nullptr || disk->Media->RemovableMedia || disk->Media->BlockSize < 512)
    return FALSE;
  PoolPtr<UINT8> mbr(static_cast<UINT8*>(AllocatePool(disk->Media->BlockSize)));
  PoolPtr<UINT8> sector(static_cast<UINT8*>(AllocatePool(disk->Media->BlockSize)));
  if (!mbr || !sector ||
      EFI_ERROR(disk->ReadBlocks(disk, disk->Media->MediaId, 0, disk->Media->BlockSize, mbr.Get())))
    return FALSE;
  // Unused entries have start 0, so the loop reads sector 0 for them. With starts 2048, 0, 0, 0 it
  // tests sector 2048 and then sector 0, and the test after the loop is skipped. That last test
  // serves a disk whose four start fields are all non-zero, for instance because sector 0 is
  // itself a volume's boot sector.
  BOOLEAN sectorZeroTested = FALSE;
  for (UINTN i = 0; i < kMbrEntries; ++i) {
    UINT32 start;
    CopyMem(&start, mbr.Get() + kMbrEntriesOffset + i * kMbrEntrySize + kMbrEntryStartOffset, sizeof(start));
    sectorZeroTested |= start == 0;
    if (SectorIsEncryptedVolume(disk, start, sector.Get())) return TRUE;
  }
  return !sectorZeroTested && IsEncryptedVolumeSector(mbr.Get(), disk->Media->BlockSize);
}

VOID PrepareEncryptedVolumeBoot(const BOOT_LOAD_OPTION* Option, ENCRYPTED_VOLUME_BOOT* State) {
  // Set before the first return, so that FinishEncryptedVolumeBoot can be called whatever happens
  // here.
  State->ModeChanged = FALSE;
  if (!BootsOntoEncryptedDisk(Option->FilePath)) return;
  SETUP_UI_MODE_PROTOCOL* mode = nullptr;
  // The current mode is read before it is changed; if that fails the mode stays as it is, because
  // it could not be restored.
  if (FactoryTouchModeWanted() &&
      !EFI_ERROR(gBS->LocateProtocol(&SETUP_UI_MODE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&mode))) &&
      mode != nullptr && !EFI_ERROR(mode->GetMode(&State->SavedMode))) {
    INT32 ignored = SETUP_UI_TOUCH_MODE_IGNORED;
    State->ModeChanged = !EFI_ERROR(mode->SetMode(&ignored));
  }
  // The flag is set only when the connections succeeded, so a failed attempt is repeated at the
  // next such boot.
  if (FastBootPathActive() && !PcdBool(kUsbConnectedPcd) && ConnectUsbHostControllers()) {
    if (PCD_PROTOCOL* pcd = Pcds()) pcd->SetBool(kUsbConnectedPcd, TRUE);
  }
}

VOID FinishEncryptedVolumeBoot(const ENCRYPTED_VOLUME_BOOT* State) {
  if (!State->ModeChanged) return;
  SETUP_UI_MODE_PROTOCOL* mode = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&SETUP_UI_MODE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&mode))) ||
      mode == nullptr)
    return;
  // SetMode takes a pointer to a writable value, and State is const, so a local copy is passed.
  INT32 saved = State->SavedMode;
  mode->SetMode(&saved);
}
