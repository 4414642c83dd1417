// Fixed identity and size of the recovery RAM disk and its one partition.
#pragma once
#include "uefi/base.h"

constexpr UINT64 RECOVERY_RAM_DISK_SIZE = 0x40000000;  // 1 GiB
constexpr UINTN RECOVERY_RAM_DISK_PAGES = 0x40000;

constexpr EFI_GUID RECOVERY_DISK_GUID = {0x48b70991, 0x4135, 0x4722, {0xaf, 0xbb, 0x69, 0x78, 0x61, 0x9f, 0x4d, 0x78}};
constexpr EFI_GUID RECOVERY_PARTITION_GUID = {
    0x172645b4, 0x1b04, 0x4596, {0x8f, 0xcd, 0xf7, 0xd1, 0x50, 0x79, 0xf1, 0x88}};
constexpr const CHAR16* RECOVERY_PARTITION_NAME = u"os_boot";

constexpr UINT32 RECOVERY_GPT_ENTRY_COUNT = 128;
constexpr UINT32 RECOVERY_GPT_ENTRY_SIZE = 128;
constexpr UINTN RECOVERY_GPT_ENTRY_ARRAY_BYTES = RECOVERY_GPT_ENTRY_COUNT * RECOVERY_GPT_ENTRY_SIZE;  // 0x4000
