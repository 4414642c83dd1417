#include "camera_fw/setup/string_ids.h"

#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

// Reads little-endian values inside [0, size) and fails past the end.
class BlockReader {
 public:
  BlockReader(const UINT8* data, UINTN size) : data_(data), size_(size) {}
  BOOLEAN Skip(UINTN n) {
    if (n > size_ - offset_) return FALSE;
    offset_ += n;
    return TRUE;
  }
  BOOLEAN Byte(UINT8* value) {
    if (offset_ >= size_) return FALSE;
    *value = data_[offset_++];
    return TRUE;
  }
  BOOLEAN Word(UINT16* value) {
    UINT8 lo, hi;
    if (!Byte(&lo) || !Byte(&hi)) return FALSE;
    *value = static_cast<UINT16>(lo | (hi << 8));
    return TRUE;
  }
  BOOLEAN Dword(UINT32* value) {
    UINT16 lo, hi;
    if (!Word(&lo) || !Word(&hi)) return FALSE;
    *value = lo | (static_cast<UINT32>(hi) << 16);
    return TRUE;
  }
  // Skips a NUL-terminated string of Width-byte characters.
  BOOLEAN SkipString(UINTN Width) {
    for (;;) {
      if (Width > size_ - offset_) return FALSE;
      BOOLEAN nul = TRUE;
      for (UINTN i = 0; i < Width; ++i) nul = nul && data_[offset_ + i] == 0;
      offset_ += Width;
      if (nul) return TRUE;
    }
  }

 private:
  const UINT8* data_;
  UINTN size_;
  UINTN offset_ = 0;
};

// The number of string ids the blocks of one string package assign.
UINTN CountIds(const UINT8* Blocks, UINTN Size) {
  BlockReader reader(Blocks, Size);
  UINTN ids = 0;
  for (;;) {
    UINT8 type = EFI_HII_SIBT_END;
    if (!reader.Byte(&type) || type == EFI_HII_SIBT_END) return ids;
    UINT8 font = 0;
    UINT8 count8 = 0;
    UINT16 count = 1;
    UINT32 length = 0;
    BOOLEAN ok = TRUE;
    switch (type) {
      case EFI_HII_SIBT_STRING_SCSU_FONT: ok = reader.Byte(&font); [[fallthrough]];
      case EFI_HII_SIBT_STRING_SCSU: ok = ok && reader.SkipString(1); ids += 1; break;
      case EFI_HII_SIBT_STRINGS_SCSU_FONT: ok = reader.Byte(&font); [[fallthrough]];
      case EFI_HII_SIBT_STRINGS_SCSU:
        ok = ok && reader.Word(&count);
        for (UINT16 i = 0; ok && i < count; ++i) ok = reader.SkipString(1);
        ids += count;
        break;
      case EFI_HII_SIBT_STRING_UCS2_FONT: ok = reader.Byte(&font); [[fallthrough]];
      case EFI_HII_SIBT_STRING_UCS2: ok = ok && reader.SkipString(2); ids += 1; break;
      case EFI_HII_SIBT_STRINGS_UCS2_FONT: ok = reader.Byte(&font); [[fallthrough]];
      case EFI_HII_SIBT_STRINGS_UCS2:
        ok = ok && reader.Word(&count);
        for (UINT16 i = 0; ok && i < count; ++i) ok = reader.SkipString(2);
        ids += count;
        break;
      case EFI_HII_SIBT_DUPLICATE: ok = reader.Skip(2); ids += 1; break;
      case EFI_HII_SIBT_SKIP2: ok = reader.Word(&count); ids += count; break;
      case EFI_HII_SIBT_SKIP1: ok = reader.Byte(&count8); ids += count8; break;
      case EFI_HII_SIBT_EXT1:
        ok = reader.Skip(1) && reader.Byte(&count8) && count8 >= 3 && reader.Skip(count8 - 3U);
        break;
      case EFI_HII_SIBT_EXT2:
        ok = reader.Skip(1) && reader.Word(&count) && count >= 4 && reader.Skip(count - 4U);
        break;
      case EFI_HII_SIBT_EXT4:
        ok = reader.Skip(1) && reader.Dword(&length) && length >= 6 && reader.Skip(length - 6U);
        break;
      default: return ids;  // unknown block: what was read so far stands
    }
    if (!ok) return ids;
  }
}

}  // namespace

EFI_STRING_ID HiiLastStringId(EFI_HII_HANDLE HiiHandle) {
  EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
  if (database == nullptr || HiiHandle == nullptr) return 0;
  UINTN size = 0;
  if (database->ExportPackageLists(database, HiiHandle, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return 0;
  PoolPtr<UINT8> list(static_cast<UINT8*>(AllocateZeroPool(size)));
  if (!list) return 0;
  if (EFI_ERROR(database->ExportPackageLists(database, HiiHandle, &size,
                                             reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.Get()))))
    return 0;
  UINTN highest = 0;
  for (UINTN offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER); offset + sizeof(EFI_HII_PACKAGE_HEADER) <= size;) {
    EFI_HII_PACKAGE_HEADER header;
    CopyMem(&header, list.Get() + offset, sizeof(header));
    if (header.Length < sizeof(header) || header.Length > size - offset || header.Type == EFI_HII_PACKAGE_END) break;
    if (header.Type == EFI_HII_PACKAGE_STRINGS && header.Length >= sizeof(EFI_HII_STRING_PACKAGE_HDR)) {
      UINT32 stringsAt = 0;
      CopyMem(&stringsAt, list.Get() + offset + offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset),
              sizeof(stringsAt));
      if (stringsAt < header.Length) {
        const UINTN ids = CountIds(list.Get() + offset + stringsAt, header.Length - stringsAt);
        if (ids > highest) highest = ids;
      }
    }
    offset += header.Length;
  }
  return static_cast<EFI_STRING_ID>(highest > 0xFFFF ? 0xFFFF : highest);
}
