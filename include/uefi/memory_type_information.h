// Memory-type bins: how many pages each memory type is given up front at the next boot
// (the "MemoryTypeInformation" variable and the hand-off block of the previous boot), the
// pages each type used in this boot (a configuration table the core keeps), and the
// hand-off block list they travel in.
#pragma once
#include "uefi/system_table.h"

constexpr EFI_GUID EFI_MEMORY_TYPE_INFORMATION_GUID = {
    0x4c19049f, 0x4137, 0x4dd3, {0x9c, 0x10, 0x8b, 0x97, 0xa8, 0x3f, 0xfd, 0xfa}};
constexpr const CHAR16* EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME = u"MemoryTypeInformation";

// One bin; a list ends with Type == EfiMaxMemoryType.
struct EFI_MEMORY_TYPE_INFORMATION {
  UINT32 Type;
  UINT32 NumberOfPages;
};
static_assert(sizeof(EFI_MEMORY_TYPE_INFORMATION) == 8);

// ---- Hand-off blocks (the configuration table EFI_HOB_LIST_GUID points at the first) ------
constexpr EFI_GUID EFI_HOB_LIST_GUID = {0x7739f24c, 0x93d7, 0x11d4, {0x9a, 0x3a, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
constexpr UINT16 EFI_HOB_TYPE_GUID_EXTENSION = 0x0004;
constexpr UINT16 EFI_HOB_TYPE_END_OF_HOB_LIST = 0xFFFF;

struct EFI_HOB_GENERIC_HEADER {
  UINT16 HobType;
  UINT16 HobLength;  // of the whole block, header included
  UINT32 Reserved;
};
// A GUID extension block: the header, the GUID naming the data, then the data.
struct EFI_HOB_GUID_TYPE {
  EFI_HOB_GENERIC_HEADER Header;
  EFI_GUID Name;
};
static_assert(sizeof(EFI_HOB_GUID_TYPE) == 24);
