// Layout of a packed set of UI images, readable by freestanding code: a header, one entry per
// image (sorted by number), then the pixels of each image as EFI_GRAPHICS_OUTPUT_BLT_PIXEL
// (Blue, Green, Red, Reserved = alpha), row after row.
#pragma once
#include "uefi/base.h"

constexpr UINT32 UI_IMAGE_PACK_SIGNATURE = 0x474D4955;  // "UIMG"

struct UI_IMAGE_PACK_HEADER {
  UINT32 Signature;
  UINT32 Count;
};
static_assert(sizeof(UI_IMAGE_PACK_HEADER) == 8);

struct UI_IMAGE_PACK_ENTRY {
  UINT32 Number;  // the image number asked for through GetImage
  UINT16 Width;
  UINT16 Height;
  UINT32 Offset;  // of the pixels from the start of the pack
};
static_assert(sizeof(UI_IMAGE_PACK_ENTRY) == 12);

// The entry of image `Number`, or nullptr when the pack has none or is not a pack.
inline const UI_IMAGE_PACK_ENTRY* UiImagePackFind(const UINT8* Pack, UINTN PackSize, UINT32 Number) {
  if (Pack == nullptr || PackSize < sizeof(UI_IMAGE_PACK_HEADER)) return nullptr;
  const auto* Header = reinterpret_cast<const UI_IMAGE_PACK_HEADER*>(Pack);
  if (Header->Signature != UI_IMAGE_PACK_SIGNATURE) return nullptr;
  if (Header->Count > (PackSize - sizeof(UI_IMAGE_PACK_HEADER)) / sizeof(UI_IMAGE_PACK_ENTRY)) return nullptr;
  const auto* Entries = reinterpret_cast<const UI_IMAGE_PACK_ENTRY*>(Pack + sizeof(UI_IMAGE_PACK_HEADER));
  for (UINT32 Index = 0; Index < Header->Count; ++Index) {
    const UI_IMAGE_PACK_ENTRY* Entry = &Entries[Index];
    if (Entry->Number != Number) continue;
    UINT64 Bytes = UINT64{Entry->Width} * Entry->Height * 4;
    if (Entry->Offset > PackSize || Bytes > PackSize - Entry->Offset) return nullptr;
    return Entry;
  }
  return nullptr;
}
