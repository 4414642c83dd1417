/*
 * Decides whether a boot path still needs a file name and picks the file system that supplies it.
 * ExpandToRemovableMediaFile walks the file-system handles in the order the firmware returns them,
 * keeps those whose path begins with the given one, and puts each through Acceptable until one
 * passes. Acceptable looks for the exclusion marker before it opens the volume, then tests the
 * label, then reads the start of the file, which IsEfiApplicationImage parses from memory.
 * NeedsRemovableMediaExpansion is a separate test on the path alone.
 */
#include "os_recovery/boot/removable_media.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/boot/boot_permission.h"
#include "uefi/protocol/simple_file_system.h"
#include "velk/boot_options.h"
#include "velk/os_recovery.h"

namespace {

constexpr UINTN kImageHeaderBytes = 4096;
constexpr UINT16 kDosSignature = 0x5A4D;     // "MZ"
constexpr UINT32 kPeSignature = 0x00004550;  // "PE\0\0"
constexpr UINTN kPeOffsetField = 0x3C;
constexpr UINTN kCoffHeaderSize = 20;
constexpr UINT16 kMachineX64 = 0x8664;
constexpr UINT16 kPe32Magic = 0x10B;
constexpr UINT16 kPe32PlusMagic = 0x20B;
constexpr UINTN kSubsystemOffset = 68;  // in the optional header, PE32 and PE32+ alike
constexpr UINT16 kSubsystemEfiApplication = 10;

// Copies the value out because header fields may sit at unaligned offsets; the caller must already
// have checked that the field lies within Bytes.
template <typename T> T ReadAt(const UINT8* Bytes, UINTN Offset) {
  T value;
  CopyMem(&value, Bytes + Offset, sizeof(value));
  return value;
}

// The volume label of the file system (pool), NULL when it cannot be read.
CHAR16* VolumeLabel(EFI_FILE_PROTOCOL* Root) {
  UINTN size = 0;
  // This first call passes no buffer, so EFI_BUFFER_TOO_SMALL is the expected answer and delivers
  // the size needed.
  if (Root->GetInfo(Root, &EFI_FILE_SYSTEM_INFO_ID, &size, nullptr) != EFI_BUFFER_TOO_SMALL ||
      size <= SIZE_OF_EFI_FILE_SYSTEM_INFO)
    return nullptr;
  PoolPtr<UINT8> info(static_cast<UINT8*>(AllocateZeroPool(size + sizeof(CHAR16))));
  if (!info || EFI_ERROR(Root->GetInfo(Root, &EFI_FILE_SYSTEM_INFO_ID, &size, info.Get()))) return nullptr;
  // The label is whatever follows the fixed part of the structure; the extra zeroed CHAR16
  // terminates it even if the file system supplied no NUL.
  const UINTN labelBytes = size - SIZE_OF_EFI_FILE_SYSTEM_INFO;
  auto* label = static_cast<CHAR16*>(AllocateZeroPool(labelBytes + sizeof(CHAR16)));
  if (label != nullptr) CopyMem(label, info.Get() + SIZE_OF_EFI_FILE_SYSTEM_INFO, labelBytes);
  return label;
}

// Without the filter protocol no label is filtered, and a missing or empty label counts as not
// filtered.
BOOLEAN LabelIsFiltered(EFI_FILE_PROTOCOL* Root) {
  LABEL_FILTER_PROTOCOL* filter = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&LABEL_FILTER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&filter))) ||
      filter == nullptr)
    return FALSE;
  PoolPtr<CHAR16> label(VolumeLabel(Root));
  return label && label[0] != 0 && filter->IsRegistered(label.Get());
}

BOOLEAN HoldsEfiApplication(EFI_FILE_PROTOCOL* Root) {
  EFI_FILE_PROTOCOL* file = nullptr;
  if (EFI_ERROR(Root->Open(Root, &file, REMOVABLE_MEDIA_FILE, EFI_FILE_MODE_READ, 0))) return FALSE;
  PoolPtr<UINT8> header(static_cast<UINT8*>(AllocateZeroPool(kImageHeaderBytes)));
  UINTN size = kImageHeaderBytes;
  // Read lowers size to the bytes delivered, so a short file is parsed within its real length and
  // not the full 4096.
  const BOOLEAN read = header && !EFI_ERROR(file->Read(file, &size, header.Get()));
  file->Close(file);
  return read && IsEfiApplicationImage(header.Get(), size);
}

// The file system on Handle qualifies as the target of the expansion.
BOOLEAN Acceptable(EFI_HANDLE Handle, BOOLEAN OverUsb) {
  VOID* excluded = nullptr;
  // The protocol's presence on the handle is the marker; its interface is not used.
  if (!OverUsb &&
      !EFI_ERROR(gBS->HandleProtocol(Handle, &REMOVABLE_BOOT_EXCLUDED_PROTOCOL_GUID, &excluded)))
    return FALSE;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs))) ||
      fs == nullptr || EFI_ERROR(fs->OpenVolume(fs, &root)))
    return FALSE;
  const BOOLEAN acceptable = !LabelIsFiltered(root) && HoldsEfiApplication(root);
  root->Close(root);
  return acceptable;
}

}  // namespace

BOOLEAN NeedsRemovableMediaExpansion(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  const EFI_DEVICE_PATH_PROTOCOL* last = LastDevicePathNode(Path);
  if (last == nullptr || PathHasIpNode(Path)) return FALSE;
  return DevicePathType(last) != MEDIA_DEVICE_PATH ||
         (DevicePathSubType(last) != MEDIA_FILEPATH_DP && DevicePathSubType(last) != MEDIA_PIWG_FW_FILE_DP);
}

BOOLEAN IsEfiApplicationImage(const UINT8* Header, UINTN Size) {
  if (Header == nullptr || Size < kPeOffsetField + sizeof(UINT32) || ReadAt<UINT16>(Header, 0) != kDosSignature)
    return FALSE;
  const UINT32 pe = ReadAt<UINT32>(Header, kPeOffsetField);
  const UINTN optional = static_cast<UINTN>(pe) + sizeof(UINT32) + kCoffHeaderSize;
  // The subsystem field is the furthest one read, so this bound also covers the signature, machine
  // and magic. With pe = 128, optional is 152 and the field ends at 222, so Size must be at least
  // 222.
  if (pe > Size || optional + kSubsystemOffset + sizeof(UINT16) > Size) return FALSE;
  if (ReadAt<UINT32>(Header, pe) != kPeSignature || ReadAt<UINT16>(Header, pe + sizeof(UINT32)) != kMachineX64)
    return FALSE;
  const UINT16 magic = ReadAt<UINT16>(Header, optional);
  return (magic == kPe32Magic || magic == kPe32PlusMagic) &&
         ReadAt<UINT16>(Header, optional + kSubsystemOffset) == kSubsystemEfiApplication;
}

EFI_STATUS ExpandToRemovableMediaFile(const EFI_DEVICE_PATH_PROTOCOL* Path, EFI_DEVICE_PATH_PROTOCOL** FullPath) {
  if (Path == nullptr || FullPath == nullptr) return EFI_INVALID_PARAMETER;
  *FullPath = nullptr;
  const UINTN prefixSize = GetDevicePathSize(Path);
  if (prefixSize == 0) return EFI_INVALID_PARAMETER;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles)))
    return EFI_NOT_FOUND;
  PoolPtr<EFI_HANDLE> owned(handles);
  const BOOLEAN overUsb = PathHasUsbNode(Path);
  for (UINTN i = 0; i < count; ++i) {
    const EFI_DEVICE_PATH_PROTOCOL* fsPath = DevicePathFromHandle(handles[i]);
    // Path has to be a prefix of the file system's path, so the path of a whole disk also matches
    // the partitions on it.
    if (fsPath == nullptr || !DevicePathStartsWith(fsPath, Path) || !Acceptable(handles[i], overUsb)) continue;
    *FullPath = FileDevicePath(handles[i], REMOVABLE_MEDIA_FILE);
    // The first acceptable handle ends the search even if building its path fails.
    return *FullPath != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  return EFI_NOT_FOUND;
}
