// Making an empty FAT32 volume (no partition table, 512-byte sectors) in a byte store, as
// a formatting tool would: boot sector and its backup, FSInfo, two FATs, and a root
// directory holding the volume label.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/host/storage/block_device.h"

namespace host::fat {

// The smallest volume this makes: FAT32 needs at least 65525 clusters.
constexpr uint64_t kMinFat32Bytes = 64ull << 20;

// `bytes` is rounded down to whole sectors; EFI_INVALID_PARAMETER below kMinFat32Bytes or
// for a label longer than 11 characters (it is upper-cased and padded with spaces).
EFI_STATUS FormatFat32(ByteStore& store, uint64_t bytes, std::string_view label);

}  // namespace host::fat
