#include "camera_fw/update/image_copy.h"

#include "lib/ascii_string.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/safe_file_name.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "velk/platform_variables.h"

namespace {
constexpr const CHAR16* kCopyFolder = u"\\EFI\\VELK\\DEVFW\\";
}

BOOLEAN CameraImageCopyPath(const FIRMWARE_UPDATE_ENTRY& Entry, CHAR16* Path, UINTN PathCharacters) {
  const UINTN nameLength = AsciiStrnLenS(Entry.FileName, sizeof(Entry.FileName));
  if (nameLength == 0 || nameLength == sizeof(Entry.FileName)) return FALSE;
  const UINTN folderLength = StrLen(kCopyFolder);
  const UINTN written = UnicodeSPrint(Path, PathCharacters * sizeof(CHAR16), u"%s%a.bin", kCopyFolder, Entry.FileName);
  // Truncated output would name some other file; a name with separators, "..", a drive or
  // control characters would put the copy outside the folder (over a boot loader, say).
  return written == folderLength + nameLength + 4 && IsSafeFileName(Path + folderLength, nameLength, nameLength);
}

VOID CameraKeepImageCopy(const EFI_GUID* ImageTypeId, const VOID* Image, UINTN Size) {
  UINT8* list = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"FirmwareUpdate", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&list), &size)))
    return;
  UINT32 count = 0;
  if (size >= sizeof(count)) CopyMem(&count, list, sizeof(count));
  // Only entries that lie wholly inside the variable are read.
  const UINTN room = size > FIRMWARE_UPDATE_ENTRIES_OFFSET
                         ? (size - FIRMWARE_UPDATE_ENTRIES_OFFSET) / sizeof(FIRMWARE_UPDATE_ENTRY)
                         : 0;
  const UINTN entries = velk::min<UINTN>(count, room);
  for (UINTN i = 0; i < entries; ++i) {
    FIRMWARE_UPDATE_ENTRY entry;
    CopyMem(&entry, list + FIRMWARE_UPDATE_ENTRIES_OFFSET + i * sizeof(entry), sizeof(entry));
    if (!(entry.ImageTypeId == *ImageTypeId)) continue;
    CHAR16 path[96];
    FILE_SAVE_PROTOCOL* fileSave = nullptr;
    if ((entry.Flags & FIRMWARE_UPDATE_KEEP_COPY) != 0 && CameraImageCopyPath(entry, path, ARRAY_SIZE(path)) &&
        !EFI_ERROR(gBS->LocateProtocol(&FILE_SAVE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&fileSave))))
      fileSave->WriteFile(FILE_SAVE_SYSTEM_PARTITION, 0, 0, path, Image, Size);
    break;
  }
  FreePool(list);
}
